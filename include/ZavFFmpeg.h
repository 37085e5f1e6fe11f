#pragma once

#include "ZavExport.h"

/// Prepares FFmpeg for the engine.
class ZAV_EXPORT ZavFFmpeg {
public:
    /// Registers FFmpeg's input devices and its network layer. The engine does so itself before it needs
    /// them; a host may call this too, from any thread and any number of times.
    static void registerAll();
};
