#pragma once

extern "C" {
#include <libavutil/samplefmt.h>
}

/// The samples that a recording's encoder takes.
struct RecordFormat {
    int sampleRate = 0; ///< Hz.
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int channels = 0;
};
