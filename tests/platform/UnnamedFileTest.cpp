/*
 * Checks how UnnamedFile replaces a file: the new contents are written through path(), and
 * replaceTarget() then puts them under the target's name. Both tests end by looking at the whole
 * directory, since success must not disturb the neighbours and failure must leave nothing behind.
 */
#include "platform/UnnamedFile.h"

#include "support/LogCapture.h"
#include "support/Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failed ASSERT_TRUE returns from this function alone, which is why it is void; the calling test
// goes on.
void write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

TEST(UnnamedFile, TakesTheTargetsPlaceAndLeavesEveryFileBesideItAlone)
{
    const QTemporaryDir directory;
    const QDir files(directory.path());
    write(files.filePath("lesson.mp4"), "in fragments");
    // The user's, or a copy that a process left when it died: no one can tell them apart.
    const QStringList others{"lesson.mp4.bak", "lesson.mp4.copy-1", "lesson.mp4.copy-k3j9x2",
                             "other.mp4.copy-x"};
    for (const QString& name : others)
        write(files.filePath(name), name.toUtf8());
    // Opening it would wait for a writer.
    ASSERT_EQ(mkfifo(qPrintable(files.filePath("lesson.mp4.copy-pipe")), 0600), 0);

    UnnamedFile copy(files.filePath("lesson.mp4"));
    ASSERT_TRUE(copy.isOpen());
    write(copy.path(), "in one piece");
    ASSERT_TRUE(copy.replaceTarget());

    EXPECT_EQ(contentsOf(files.filePath("lesson.mp4")), "in one piece");
    for (const QString& name : others)
        EXPECT_EQ(contentsOf(files.filePath(name)), name.toUtf8());
    // The four others, the target and the pipe make six. QDir::System is what lets the pipe be
    // counted.
    EXPECT_EQ(files.entryList(QDir::Files | QDir::System).size(), others.size() + 2);
}

TEST(UnnamedFile, SaysWhyItCannotReplaceATargetThatIsGone)
{
    const QTemporaryDir directory;
    const QString target = QDir(directory.path()).filePath("lesson.mp4");
    write(target, "in fragments");
    const LogCapture log;

    UnnamedFile copy(target);
    // Removed after the copy was made, so that it is the replacement, not the opening, that finds
    // the target gone.
    QFile::remove(target);
    EXPECT_FALSE(copy.replaceTarget());
    EXPECT_THAT(log.lines().join('\n').toStdString(),
                testing::HasSubstr("is gone: No such file or directory"));
    EXPECT_TRUE(QDir(directory.path()).isEmpty());
}
