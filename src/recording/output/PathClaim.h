#pragma once

#include <QString>

#include <functional>

/// The sole right, among this process's recordings, to write a file. A host may start a recording under the
/// name of the one it has just stopped, whose last writes would otherwise land in the new file. Any thread.
class PathClaim {
public:
    /// Waits for the present holder, for 10 s at most and only while `keepWaiting` says so.
    PathClaim(const QString& path, const std::function<bool()>& keepWaiting);
    ~PathClaim();
    Q_DISABLE_COPY_MOVE(PathClaim)

    bool isHeld() const { return m_isHeld; }

private:
    bool tryToTake();

    const QString m_path;
    bool m_isHeld = false;
};
