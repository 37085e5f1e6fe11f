#pragma once

#include <QString>

#include <functional>

/// The sole right to write a file, among this process's recordings and those of other processes. A host may
/// start a recording under the name of the one it has just stopped, whose last writes would otherwise land in
/// the new file; another program of the engine's may record to the same file.
///
/// Between processes it is an advisory lock on the file itself, which it opens without changing it, and
/// creates when it is not there yet, as its writer is about to. What is no plain file, can't be opened so, or
/// takes no lock is left to its writer. Any thread.
class PathClaim {
public:
    /// Waits for the present holder, for 10 s at most and only while `keepWaiting` says so.
    PathClaim(const QString& path, const std::function<bool()>& keepWaiting);
    ~PathClaim();
    Q_DISABLE_COPY_MOVE(PathClaim)

    bool isHeld() const { return m_isHeld; }

private:
    bool tryToTake();
    /// False only while another process holds the file.
    bool lockFile();

    const QString m_path;
    bool m_isHeld = false;
    int m_descriptor = -1; ///< Holds the lock while it is open.
};
