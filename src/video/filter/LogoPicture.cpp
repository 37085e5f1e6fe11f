#include "video/filter/LogoPicture.h"

#include "core/FFmpeg.h"

namespace {

/// Opens the file as the movie source does: by name alone, never as a pattern of many files.
ff::InputContext openPicture(const QString& path)
{
    ff::Dictionary options{{"pattern_type", "none"}};
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, qUtf8Printable("file:" + path), nullptr, options.address()) < 0)
        return nullptr;
    return ff::InputContext(input);
}

/// A decoder that refuses, before it allocates one, a picture of more than `kMostPixels`.
ff::CodecContext openDecoder(const AVCodecParameters& parameters)
{
    const AVCodec* const codec = avcodec_find_decoder(parameters.codec_id);
    ff::CodecContext decoder(avcodec_alloc_context3(codec));
    if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0)
        return nullptr;
    decoder->max_pixels = LogoPicture::kMostPixels;
    decoder->thread_count = 1;
    return avcodec_open2(decoder.get(), codec, nullptr) < 0 ? nullptr : std::move(decoder);
}

/// Whether a picture comes out of the stream's first packets.
bool decodesAPicture(AVFormatContext& input, int stream, AVCodecContext& decoder)
{
    const ff::Packet packet(av_packet_alloc());
    const ff::Frame picture(av_frame_alloc());
    int result = 0;
    while (result >= 0 && av_read_frame(&input, packet.get()) >= 0) {
        if (packet->stream_index == stream)
            result = avcodec_send_packet(&decoder, packet.get());
        av_packet_unref(packet.get());
        if (result >= 0 && avcodec_receive_frame(&decoder, picture.get()) >= 0)
            return true;
    }
    avcodec_send_packet(&decoder, nullptr);
    return result >= 0 && avcodec_receive_frame(&decoder, picture.get()) >= 0;
}

} // namespace

namespace LogoPicture {

bool isUsable(const QString& path)
{
    const ff::InputContext input = openPicture(path);
    const int stream = input ? av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                             : AVERROR_STREAM_NOT_FOUND;
    if (stream < 0)
        return false;
    const AVCodecParameters& parameters = *input->streams[stream]->codecpar;
    if (int64_t{parameters.width} * parameters.height > kMostPixels)
        return false;
    const ff::CodecContext decoder = openDecoder(parameters);
    return decoder && decodesAPicture(*input, stream, *decoder);
}

} // namespace LogoPicture
