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
    // Neither truncated nor waited on: the file may be another's recording, or a pipe.
    m_descriptor = open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC,
                        kNewFileMode);
    struct stat file {};
    if (m_descriptor < 0)
        return true;
    // A pipe held open would take its writer's bytes, which nobody reads.
    if (fstat(m_descriptor, &file) != 0 || !S_ISREG(file.st_mode)) {
        close(std::exchange(m_descriptor, -1));
        return true;
    }
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return true;
    close(std::exchange(m_descriptor, -1));
    return false;
}
