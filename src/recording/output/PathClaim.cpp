#include "recording/output/PathClaim.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>

#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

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
    const std::lock_guard lock(claims().mutex);
    if (m_isHeld)
        claims().paths.erase(m_path);
}

bool PathClaim::tryToTake()
{
    const std::lock_guard lock(claims().mutex);
    m_isHeld = claims().paths.insert(m_path).second;
    return m_isHeld;
}
