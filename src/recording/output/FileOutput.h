#pragma once

#include "platform/DiskReservation.h"
#include "recording/output/Muxer.h"
#include "recording/output/PathClaim.h"

#include <optional>

/// A recording's file. Its container may add an index at its end, so the file keeps room for that in hand,
/// and refuses packets as a full disk would while it can still be finished. One thread at a time.
class FileOutput {
public:
    explicit FileOutput(const QString& path);

    Muxer& muxer() { return m_muxer; }

    /// Waits for an earlier recording that is still finishing a file of this name. With `indexFirst`, a
    /// finished MP4 can be played while it downloads, and one that is never finished plays as well, up to
    /// its last 2 s.
    bool open(bool indexFirst, const std::function<bool()>& keepWaiting);
    int write(const AVPacket& packet);

    /// Takes a while for an MP4 with its index first: the file is copied.
    void finish();

private:
    const QString m_path;
    std::optional<PathClaim> m_claim;
    std::optional<DiskReservation> m_reservation; ///< Outlives the muxer's last write.
    Muxer m_muxer;
    int64_t m_finalBytes; ///< No less than the file would have if it were finished now.
    bool m_isFull = false;
    bool m_isInFragments = false; ///< Until it has been put in one piece.
};
