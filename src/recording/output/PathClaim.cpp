#include "recording/output/PathClaim.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

/// As a writer creates a file.
constexpr mode_t kNewFileMode = 0666;

struct Claims {
    std::mutex mutex;
    std::set<QString> paths;
};

Claims& claims()
{
    static auto* const claims = new Claims;
    return *claims;
}

} // namespace

PathClaim::PathClaim(const QString& path, const std::function<bool()>& keepWaiting)
    : m_path(QFileInfo(path).absoluteFilePath())
{
    const QDeadlineTimer deadline(10s);
    while (!tryToTake() && keepWaiting()) {
        if (deadline.hasExpired()) {
            qWarning() << "Another recording is writing" << path;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

PathClaim::~PathClaim()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
    const std::lock_guard lock(claims().mutex);
    if (m_isHeld)
        claims().paths.erase(m_path);
}

bool PathClaim::tryToTake()
{
    const std::lock_guard lock(claims().mutex);
    m_isHeld = claims().paths.insert(m_path).second;
    if (m_isHeld && !lockFile()) {
        claims().paths.erase(m_path);
        m_isHeld = false;
    }
    return m_isHeld;
}

bool PathClaim::lockFile()
{
    const QByteArray path = QFile::encodeName(m_path);
    // Neither truncated nor waited on: the file may be another's recording, or a pipe.
    m_descriptor = open(path.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
    if (m_descriptor < 0)
        return true;
    struct stat file {};
    // A pipe held open would take its writer's bytes, which nobody reads.
    const bool isPlain = fstat(m_descriptor, &file) == 0 && S_ISREG(file.st_mode);
    const bool isLocked = isPlain && flock(m_descriptor, LOCK_EX | LOCK_NB) == 0;
    const bool isHeldElsewhere = isPlain && !isLocked && errno == EWOULDBLOCK;
    // The holder may have put a new file in this one's place just before it let go.
    struct stat named {};
    const bool isStillNamed =
        stat(path.constData(), &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino;
    if (!isLocked || !isStillNamed)
        close(std::exchange(m_descriptor, -1));
    return !isHeldElsewhere && (!isLocked || isStillNamed);
}
