#include "platform/UnnamedFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kOwnerOnly = 0600;

/// Between the target's name and a random part. Where the file system has unnamed files, the copy has such a
/// name only for a moment.
const QString kCopyMark = ".copy-";

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

/// The kernel's name for an open file, which opens the file itself, named or not.
QString descriptorPath(int descriptor)
{
    return "/proc/self/fd/" + QString::number(descriptor);
}

QString temporaryNameBeside(const QString& target)
{
    return target + kCopyMark + QString::number(QRandomGenerator::global()->generate(), 36);
}

} // namespace

UnnamedFile::UnnamedFile(const QString& target)
    : m_target(target)
{
    const QByteArray directory = encoded(QFileInfo(target).absolutePath());
    m_descriptor = open(directory.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
    if (m_descriptor < 0) {
        QByteArray name = encoded(target + kCopyMark + "XXXXXX");
        m_descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (m_descriptor >= 0)
            m_temporaryName = QFile::decodeName(name);
    }
}

UnnamedFile::~UnnamedFile()
{
    if (!m_temporaryName.isEmpty())
        unlink(encoded(m_temporaryName).constData());
    if (isOpen())
        close(m_descriptor);
}

QString UnnamedFile::path() const
{
    return m_temporaryName.isEmpty() ? descriptorPath(m_descriptor) : m_temporaryName;
}

bool UnnamedFile::replaceTarget()
{
    if (!isOpen())
        return false;
    // On the disk before it has the name, or a loss of power could leave a name without the data.
    if (fsync(m_descriptor) != 0) {
        qWarning() << "Could not write out the copy of" << m_target << ":" << strerror(errno);
        return false;
    }
    struct stat target {};
    if (stat(encoded(m_target).constData(), &target) != 0) {
        qWarning().nospace() << "The file that the copy was to replace, " << m_target
                             << ", is gone: " << strerror(errno);
        return false;
    }
    if (fchmod(m_descriptor, target.st_mode & 07777) != 0) {
        qWarning() << "Could not give the copy of" << m_target << "its permissions:" << strerror(errno);
        return false;
    }
    // A rename is the one step that replaces a name, and it takes a name.
    if (!giveTemporaryName() ||
        std::rename(encoded(m_temporaryName).constData(), encoded(m_target).constData())) {
        qWarning() << "Could not replace" << m_target << ":" << strerror(errno);
        return false;
    }
    m_temporaryName.clear();
    return true;
}

bool UnnamedFile::giveTemporaryName()
{
    const QByteArray source = encoded(descriptorPath(m_descriptor));
    for (int attempt = 0; m_temporaryName.isEmpty() && attempt < kNameAttempts; ++attempt) {
        const QString name = temporaryNameBeside(m_target);
        if (linkat(AT_FDCWD, source.constData(), AT_FDCWD, encoded(name).constData(), AT_SYMLINK_FOLLOW) == 0)
            m_temporaryName = name;
        else if (errno != EEXIST)
            return false;
    }
    return !m_temporaryName.isEmpty();
}
