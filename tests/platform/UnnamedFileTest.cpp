#include "platform/UnnamedFile.h"

#include "support/LogCapture.h"
#include "support/Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

TEST(UnnamedFile, TakesTheTargetsPlaceAndRemovesTheCopiesThatDeadProcessesLeftBesideIt)
{
    const QTemporaryDir directory;
    const QDir files(directory.path());
    write(files.filePath("lesson.mp4"), "in fragments");
    write(files.filePath("lesson.mp4.bak"), "the user's");
    write(files.filePath("other.mp4.copy-k3j9x2"), "of a lesson that is gone");
    // As a process that dies between giving its copy a name and giving it the lesson's leaves it.
    write(files.filePath("lesson.mp4.copy-k3j9x2"), "complete");
    write(files.filePath("lesson.mp4.copy-Ab12Cd"), "complete");
    // A process that is still finishing the same lesson holds its copy.
    write(files.filePath("lesson.mp4.copy-held"), "being finished");
    const int held = open(qPrintable(files.filePath("lesson.mp4.copy-held")), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    UnnamedFile copy(files.filePath("lesson.mp4"));
    ASSERT_TRUE(copy.isOpen());
    write(copy.path(), "in one piece");
    ASSERT_TRUE(copy.replaceTarget());
    close(held);

    EXPECT_EQ(contentsOf(files.filePath("lesson.mp4")), "in one piece");
    EXPECT_EQ(files.entryList(QDir::Files).join(' ').toStdString(),
              "lesson.mp4 lesson.mp4.bak lesson.mp4.copy-held other.mp4.copy-k3j9x2");
}

TEST(UnnamedFile, SaysWhyItCannotReplaceATargetThatIsGone)
{
    const QTemporaryDir directory;
    const QString target = QDir(directory.path()).filePath("lesson.mp4");
    write(target, "in fragments");
    const LogCapture log;

    UnnamedFile copy(target);
    QFile::remove(target);
    EXPECT_FALSE(copy.replaceTarget());
    EXPECT_THAT(log.lines().join('\n').toStdString(),
                testing::HasSubstr("is gone: No such file or directory"));
    EXPECT_TRUE(QDir(directory.path()).isEmpty());
}
