#pragma once

#include "ZavExport.h"

/// Prepares FFmpeg for the engine.
class ZAV_EXPORT ZavFFmpeg {
public:
    /// Registers FFmpeg's input devices and its network layer. The engine does so itself before it needs
    /// them; a host may call this too, from any thread and any number of times.
    ///
    /// From then on FFmpeg logs into Qt's log, the host's own lines too, as "[FFmpeg:COMPONENT] " and the
    /// message. Lines without a context, and those of demuxers, decoders and scalers, which a peer's stream
    /// can fill, show once a second at most for each component, level and format, the next one with the
    /// count of those it stands for. From the first classroom recording on, FFmpeg logs only errors.
    static void registerAll();
};
