/*
 * Wraps FFmpeg's demuxers: `open` makes the context, which a `DemuxedInput` then owns and reads
 * packets from.
 */
#include "platform/capture/VideoInput.h"

#include <span>
#include <utility>

DemuxedInput::Context DemuxedInput::open(const char* format, const std::string& url,
                                         const InputOptions& options, AVIOInterruptCB interrupt)
{
    const AVInputFormat* demuxer = format ? av_find_input_format(format) : nullptr;
    // A format that was named but is unknown fails here, instead of being guessed.
    AVFormatContext* context = format && !demuxer ? nullptr : avformat_alloc_context();
    if (!context)
        return nullptr;
    // Both are set before the opening, which already does I/O and must be open to interruption.
    context->flags |= AVFMT_FLAG_NONBLOCK;
    context->interrupt_callback = interrupt;

    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    avformat_open_input(&context, url.c_str(), demuxer, &dictionary); // A failure frees and clears it.
    // Holds only the options that the demuxer did not take; they are dropped without an error.
    av_dict_free(&dictionary);
    return Context(context);
}

DemuxedInput::DemuxedInput(Context context)
    : m_context(std::move(context))
{
}

bool DemuxedInput::findStreamInfo()
{
    return avformat_find_stream_info(m_context.get(), nullptr) >= 0;
}

std::optional<VideoInput::Stream> DemuxedInput::videoStream() const
{
    for (const AVStream* stream : std::span(m_context->streams, m_context->nb_streams)) {
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
        // Rounded down: 30000/1001 becomes 29. An unknown rate, 0/0, becomes 0.
        return Stream{stream->codecpar, rate.den ? rate.num / rate.den : 0};
    }
    return std::nullopt;
}

int DemuxedInput::read(AVPacket& packet)
{
    const int result = av_read_frame(m_context.get(), &packet);
    // The end of a file that is still growing leaves `error` at 0 and so becomes EAGAIN. Devices
    // such as v4l2 have no `pb`, so their errors pass unchanged.
    const bool ranDry = result < 0 && m_context->pb && m_context->pb->error == 0;
    return ranDry ? AVERROR(EAGAIN) : result;
}
