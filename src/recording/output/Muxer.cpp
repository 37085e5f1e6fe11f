/*
 * Wraps one FFmpeg output context from its header to its trailer. Streams are added first, open()
 * then writes the header, write() rescales and interleaves packets, and finish() writes the
 * trailer and closes the output. Errors are read from the I/O context as well as from FFmpeg's
 * results.
 */
#include "recording/output/Muxer.h"

#include "recording/output/PushSecrets.h"

#include <QDebug>

#include <algorithm>
#include <utility>

Muxer::Muxer(const QString& name, const char* formatName)
{
    AVFormatContext* context = nullptr;
    // On failure the context stays null, which isValid() reports.
    avformat_alloc_output_context2(&context, nullptr, formatName, qUtf8Printable(name));
    m_context.reset(context);
}

Muxer::~Muxer()
{
    finish();
}

bool Muxer::addStream(const AVCodecParameters& parameters, AVRational timeBase)
{
    AVStream* const stream = avformat_new_stream(m_context.get(), nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, &parameters) < 0) {
        qWarning("Could not allocate stream ");
        return false;
    }
    stream->id = stream->index;
    stream->time_base = timeBase;
    // Kept in step with the context's own streams: write() uses a packet's stream_index for both.
    m_streams.push_back({timeBase, parameters.codec_type == AVMEDIA_TYPE_VIDEO});
    return true;
}

bool Muxer::takesMovFlags() const
{
    return m_context->priv_data && av_opt_find(m_context->priv_data, "movflags", nullptr, 0, 0);
}

bool Muxer::open(ff::Dictionary& options, AVDictionary** ioOptions, AVIOInterruptCB interrupt)
{
    // Containers with this flag do their own I/O and leave pb null, hence the checks of pb further
    // down.
    if (!(m_context->oformat->flags & AVFMT_NOFILE)) {
        const int result = avio_open2(&m_context->pb, m_context->url, AVIO_FLAG_WRITE, &interrupt, ioOptions);
        if (result < 0) {
            qWarning().nospace().noquote() << "Could not open " << loggableName() << " error is " << result;
            return false;
        }
    }

    // Unbuffered, an output that takes nothing says so at once, and a crash loses only what the container
    // holds back: an MP4 in fragments its last one, an MP4 in one piece everything, for want of its index.
    av_dict_set(options.address(), "flush_packets", "1", AV_DICT_DONT_OVERWRITE);
    const int result = avformat_write_header(m_context.get(), options.address());
    // A header that was written calls for a trailer, even if an I/O error makes this method return
    // false.
    m_owesTrailer = result >= 0;

    const int error = std::min(result, m_context->pb ? m_context->pb->error : 0);
    if (error < 0)
        qWarning().nospace() << "Error occurred when opening output file: " << error;
    return error >= 0;
}

int Muxer::write(const AVPacket& packet)
{
    // A reference of its own, so that rescaling leaves the caller's packet as it was for another
    // output.
    if (const int result = av_packet_ref(m_packet.get(), &packet); result < 0)
        return result;

    const int stream = packet.stream_index;
    // Writing the header may have changed the stream's time base. A time stamp of 48000 in units
    // of 1/48000 s becomes 1000 in milliseconds.
    av_packet_rescale_ts(m_packet.get(), m_streams[stream].packetTimeBase,
                         m_context->streams[stream]->time_base);
    const int result = av_interleaved_write_frame(m_context.get(), m_packet.get());

    // A packet that merely waits for the other stream is accepted even by an output that has broken down.
    return std::min(result, m_context->pb ? m_context->pb->error : 0);
}

bool Muxer::finish()
{
    // The exchange makes a second call, such as the destructor's, skip the trailer and return the
    // stored result.
    if (std::exchange(m_owesTrailer, false)) {
        int result = av_write_trailer(m_context.get());
        if (result >= 0 && m_context->pb) {
            // Bytes still in the buffer could fail after the trailer seemed written, so they go
            // out before the error is read.
            avio_flush(m_context->pb);
            result = m_context->pb->error;
        }
        m_hasTrailer = result >= 0;
        if (!m_hasTrailer)
            qWarning() << "Could not write the trailer of" << loggableName() << ff::errorText(result);
    }
    if (isValid())
        avio_closep(&m_context->pb);
    return m_hasTrailer;
}

QString Muxer::loggableName() const
{
    return PushSecrets::redact(m_context->url);
}
