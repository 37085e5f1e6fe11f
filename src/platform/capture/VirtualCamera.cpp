/*
 * Plays a film or a generated test pattern in place of a camera. `Film` decodes its input and
 * starts over at the end; `VirtualCamera` hands out one decoded picture for each turn of the
 * pacer, as a raw packet. The first picture is decoded before the camera is built, because only
 * then are the size, the pixel format and the rate known.
 */
#include "platform/capture/VirtualCamera.h"

#include "platform/capture/CameraMode.h"
#include "platform/capture/FramePacer.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

namespace {

// The lower bound also stands in for an unknown rate, and keeps the pacer from dividing by zero.
constexpr double kSlowestFps = 1;
constexpr double kFastestFps = 240;

/// Decodes the video of one of FFmpeg's inputs, over and over.
class Film {
public:
    Film(const char* format, std::string url)
        : m_format(format)
        , m_url(std::move(url))
    {
    }

    /// Valid until the next call. Null when the input has no picture to give.
    const AVFrame* nextPicture()
    {
        // The first call has no decoder and starts with `rewind`; at the end of the film `decode`
        // fails and leads there too. An input that gives no picture even from its start yields
        // null, rather than being reopened forever.
        const bool decoded = (m_decoder && decode()) || (rewind() && decode());
        return decoded ? m_picture.get() : nullptr;
    }

    // Holds the film's own rate only after `nextPicture` has opened the input; 1 before that.
    double fps() const { return m_fps; }

private:
    /// Opens the input anew, since not every format can seek.
    bool rewind()
    {
        // Dropped first, so that if the input can't be reopened, the next call finds no decoder
        // and tries to rewind again.
        m_decoder.reset();
        m_input = DemuxedInput::open(m_format, m_url);
        if (!m_input || avformat_find_stream_info(m_input.get(), nullptr) < 0)
            return false;

        const AVCodec* codec = nullptr;
        m_streamIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_streamIndex < 0)
            return false;
        AVStream* stream = m_input->streams[m_streamIndex];
        const AVRational rate = av_guess_frame_rate(m_input.get(), stream, nullptr);
        m_fps = std::clamp(rate.den ? av_q2d(rate) : 0, kSlowestFps, kFastestFps);

        m_decoder.reset(avcodec_alloc_context3(codec));
        return m_decoder && avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) >= 0 &&
               avcodec_open2(m_decoder.get(), codec, nullptr) >= 0;
    }

    bool decode()
    {
        int result = 0;
        // EAGAIN means that the decoder wants more input. When the packets run out, the null
        // packet makes it release the pictures it still holds; after the last it answers
        // AVERROR_EOF, which ends the loop. Packets of other streams are skipped.
        while ((result = avcodec_receive_frame(m_decoder.get(), m_picture.get())) == AVERROR(EAGAIN)) {
            if (av_read_frame(m_input.get(), m_packet.get()) < 0)
                avcodec_send_packet(m_decoder.get(), nullptr);
            else if (m_packet->stream_index == m_streamIndex)
                avcodec_send_packet(m_decoder.get(), m_packet.get());
            av_packet_unref(m_packet.get());
        }
        return result == 0;
    }

    const char* m_format;
    std::string m_url;
    DemuxedInput::Context m_input;
    Handle<AVCodecContext, avcodec_free_context> m_decoder;
    Handle<AVPacket, av_packet_free> m_packet{av_packet_alloc()};
    Handle<AVFrame, av_frame_free> m_picture{av_frame_alloc()};
    int m_streamIndex = -1;
    double m_fps = kSlowestFps;
};

/// Gives raw pictures, because the stages behind a camera drop packets as they see fit.
class VirtualCamera : public VideoInput {
public:
    // `firstPicture` belongs to `film`, yet outlives the move: the handle passes on its pointer,
    // and the frame stays where it is.
    VirtualCamera(Film film, const AVFrame& firstPicture)
        : m_film(std::move(film))
        , m_pacer(m_film.fps())
    {
        m_parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        m_parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
        m_parameters->width = firstPicture.width;
        m_parameters->height = firstPicture.height;
        m_parameters->format = firstPicture.format;
        m_parameters->color_range = firstPicture.color_range;
    }

    std::optional<Stream> videoStream() const override
    {
        // Cut to a whole number, so 29.97 is told as 29, while the pacer keeps the exact rate.
        return Stream{m_parameters.get(), static_cast<int>(m_film.fps())};
    }

    std::chrono::milliseconds retryDelay() const override { return m_pacer.untilNextTurn(); }

    int read(AVPacket& packet) override
    {
        // Decoding waits for the turn. Missed turns therefore slow the film down and skip none of
        // its pictures.
        if (!m_pacer.takeTurn())
            return AVERROR(EAGAIN);
        const AVFrame* picture = m_film.nextPicture();
        // The parameters were fixed by the first picture and the packets carry no size, so a
        // picture of another shape can't be passed on.
        if (!picture || picture->width != m_parameters->width || picture->height != m_parameters->height ||
            picture->format != m_parameters->format)
            return AVERROR(EIO);

        const auto format = static_cast<AVPixelFormat>(picture->format);
        // An alignment of 1 packs the rows without the padding that decoded frames may have:
        // 640x480 in yuv420p takes 460800 bytes.
        const int bytes = av_image_get_buffer_size(format, picture->width, picture->height, 1);
        if (const int result = av_new_packet(&packet, bytes); result < 0)
            return result;
        av_image_copy_to_buffer(packet.data, bytes, picture->data, picture->linesize, format, picture->width,
                                picture->height, 1);
        return 0;
    }

private:
    // Must stay ahead of `m_pacer`, whose initializer asks this member for the rate.
    Film m_film;
    FramePacer m_pacer;
    const Handle<AVCodecParameters, avcodec_parameters_free> m_parameters{avcodec_parameters_alloc()};
};

Film patternNearest(const CameraMode& mode)
{
    // The result need not be what was asked for: 1920x1080 at 25 fps gets 1280x720 at 30, which
    // `openVirtualCamera` then refuses. With no wishes it is 640x480 at 30.
    const std::string size = mode.width > 640 ? "1280x720" : "640x480";
    return {"lavfi", "testsrc2=size=" + size + ":rate=" + (mode.fps == 15 ? "15" : "30")};
}

} // namespace

std::string virtualCameraSource()
{
    const char* source = std::getenv("ZAV_VIRTUAL_CAMERA");
    return source ? source : "";
}

std::unique_ptr<VideoInput> openVirtualCamera(const InputOptions& options)
{
    const std::optional<CameraMode> mode = CameraMode::parse(options);
    if (!mode)
        return nullptr;

    const std::string source = virtualCameraSource();
    // The "file:" prefix makes FFmpeg take the rest as a path, even if it has a colon in it. The
    // null format leaves FFmpeg to detect the kind of file.
    Film film = source == "pattern" ? patternNearest(*mode) : Film(nullptr, "file:" + source);
    const AVFrame* firstPicture = film.nextPicture();
    if (!firstPicture)
        return nullptr;
    auto camera = std::make_unique<VirtualCamera>(std::move(film), *firstPicture);
    // A film is not scaled or retimed to suit the request; one of another size or rate counts as a
    // camera that lacks the mode.
    return mode->isMetBy(*camera) ? std::move(camera) : nullptr;
}
