/*
 * Opens a file or a block of memory through FFmpeg, picks the first audio stream and hands out its
 * packets. Both ways in end in `open`; for memory, `openMemory` first sets up an I/O context whose
 * callbacks, `read_packet` and `seek`, walk `m_bytes` by `m_position`. `durationMs` and `read` use
 * `m_stream`, which is null until `open` has found a stream.
 */
#include "audio/engine/players/AudioInput.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kIoBufferBytes = 8192;
constexpr AVRational kMillisecond{1, 1000};

} // namespace

AudioInput::AudioInput(AVIOInterruptCB interrupt)
    : m_interrupt(interrupt)
{
}

bool AudioInput::openUrl(const QString& url)
{
    ff::Dictionary options;
    return open(qUtf8Printable(url), options, "ZavAudioFilePlayer");
}

bool AudioInput::openMemory(std::span<const char> bytes)
{
    m_bytes = bytes;
    m_io = ff::makeCustomIo(kIoBufferBytes, this, read_packet);
    if (!m_io) {
        qCritical("can notavio_alloc_context");
        return false;
    }
    // Ogg keeps its length at its end, and MP4 often its index.
    m_io->seek = seek;
    m_io->seekable = AVIO_SEEKABLE_NORMAL;

    // The bytes may be a playlist, a concatenation script or a session description.
    ff::Dictionary options{{"protocol_whitelist", "none"}};
    return open("", options, "ZavDecodeAudioMem");
}

bool AudioInput::open(const char* url, ff::Dictionary& options, const char* logName)
{
    AVFormatContext* context = avformat_alloc_context();
    if (context) {
        // Both fields must be set before the opening, which already reads. For a URL `m_io` is
        // empty, and FFmpeg then makes its own I/O.
        context->pb = m_io.get();
        context->interrupt_callback = m_interrupt;
    }
    if (!context || avformat_open_input(&context, url, nullptr, options.address()) < 0) {
        qWarning("%s:Couldn't open input stream.", logName);
        return false;
    }
    // Owned only from here on: `avformat_open_input` frees the context itself when it fails.
    m_context.reset(context);

    if (avformat_find_stream_info(context, nullptr) < 0) {
        qWarning("%s:Couldn't find stream information.", logName);
        return false;
    }
    for (const AVStream* stream : std::span(context->streams, context->nb_streams)) {
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_stream = stream;
            return true;
        }
    }
    qWarning("%s: cannnot find a audio stream.", logName);
    return false;
}

int AudioInput::durationMs() const
{
    // Matroska and FLV know only the length of the whole.
    int64_t duration = 0;
    // An unknown length is `AV_NOPTS_VALUE`, which is negative and so fails the test. 441000 units
    // of 1/44100 s give 10000 ms.
    if (m_stream->duration > 0)
        duration = av_rescale_q_rnd(m_stream->duration, m_stream->time_base, kMillisecond, AV_ROUND_ZERO);
    else if (m_context->duration > 0)
        duration = m_context->duration / (AV_TIME_BASE / 1000);
    return static_cast<int>(std::clamp<int64_t>(duration, 0, INT_MAX));
}

bool AudioInput::read(AVPacket& packet)
{
    do {
        // Frees the packet of another stream from the round before, or what the caller had left in
        // it.
        av_packet_unref(&packet);
        if (av_read_frame(m_context.get(), &packet) < 0)
            return false;
    } while (packet.stream_index != m_stream->index);
    return true;
}

int AudioInput::read_packet(void* opaque, uint8_t* destination, int size)
{
    auto& input = *static_cast<AudioInput*>(opaque);
    // `seek` keeps `m_position` within the bytes, so the difference can't wrap. Of 10000 bytes,
    // requests for 8192 get 8192, then 1808, then the end.
    const size_t count = std::min<size_t>(size, input.m_bytes.size() - input.m_position);
    if (count == 0)
        return AVERROR_EOF;
    std::ranges::copy(input.m_bytes.subspan(input.m_position, count), destination);
    input.m_position += count;
    return static_cast<int>(count);
}

int64_t AudioInput::seek(void* opaque, int64_t offset, int whence)
{
    auto& input = *static_cast<AudioInput*>(opaque);
    const int64_t size = std::ssize(input.m_bytes);
    if (whence == AVSEEK_SIZE)
        return size;
    // FFmpeg turns relative positions into absolute ones before it asks.
    if (whence != SEEK_SET || offset < 0)
        return AVERROR(EINVAL);
    // A target past the end is held at the end, where the next read reports the end of the data.
    input.m_position = std::min(offset, size);
    return offset;
}
