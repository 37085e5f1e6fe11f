/*
 * Counts H.264 decoder opens by standing in for avcodec_open2: the wrapper adds to two
 * process-wide atomics, then returns what the real function gives. The totals never reset, so
 * callers subtract two readings.
 */
#include "DecoderOpens.h"

#include "video/transport/H264.h"

#include <algorithm>
#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

std::atomic<int64_t> opens = 0;
std::atomic<int64_t> parameterSets = 0;

} // namespace

DecoderOpens::Count DecoderOpens::sinceStart()
{
    return {opens, parameterSets};
}

extern "C" int __real_avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);

/// The test binary links every call of `avcodec_open2` to this one.
extern "C" int __wrap_avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    // Counted before the real call, so an open that fails counts too; encoders and a null codec do
    // not.
    if (codec && codec->id == AV_CODEC_ID_H264 && av_codec_is_decoder(codec)) {
        ++opens;
        parameterSets += std::ranges::count_if(
            h264_nal_units({context->extradata, static_cast<size_t>(std::max(context->extradata_size, 0))}),
            &h264::NalUnit::isParameterSet);
    }
    return __real_avcodec_open2(context, codec, options);
}
