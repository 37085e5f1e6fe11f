#include "ZavFFmpeg.h"

#include "core/FFmpegLog.h"

#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

void ZavFFmpeg::registerAll()
{
    // Formats, codecs and filters need no registration.
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        avformat_network_init();
        FFmpegLog::install();
    });
}
