#pragma once

#include "platform/DiskReservation.h"
#include "recording/output/Muxer.h"
#include "recording/output/PathClaim.h"

#include <optional>

/// A recording's file. An MP4 is worthless without the index that is written last, so the file keeps room
/// for that in hand, and refuses packets as a full disk would while it can still be finished.
/// One thread at a time.
class FileOutput {
public:
    explicit FileOutput(const QString& path);

    Muxer& muxer() { return m_muxer; }

    /// Waits for an earlier recording that is still finishing a file of this name.
    bool open(bool indexFirst, const std::function<bool()>& keepWaiting);
    int write(const AVPacket& packet);
    void finish();

private:
    const QString m_path;
    std::optional<PathClaim> m_claim;
    std::optional<DiskReservation> m_reservation; ///< Outlives the muxer's last write.
    Muxer m_muxer;
    int64_t m_finalBytes; ///< No less than the file would have if it were finished now.
    bool m_isFull = false;
};
