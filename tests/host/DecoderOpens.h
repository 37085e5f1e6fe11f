#pragma once

#include <cstdint>

/// Counts what the process's H.264 decoders are opened with, which is what a viewer pays for a peer's
/// parameter sets: FFmpeg builds each set that an open is given anew. Any thread.
namespace DecoderOpens {

struct Count {
    int64_t opens = 0;
    int64_t parameterSets = 0; ///< In the extra data of those opens.
};

Count sinceStart();

} // namespace DecoderOpens
