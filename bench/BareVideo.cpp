/*
 * Runs a plain FFmpeg pipeline as the yardstick for the engine's video work: capture, decode,
 * filter, optionally preview, and encode. BareSender opens the input, builds the filter graph and
 * then the encoder in its constructor; after that each next() carries exactly one picture through
 * all stages. The stages are expected to give one output for each input, and any FFmpeg error ends
 * the program through check. cpuPerStep supplies the pace, since the input is opened so as not to
 * wait.
 */
#include "BareVideo.h"

#include "Measure.h"
#include "ZavFFmpeg.h"

#include <cmath>
#include <span>
#include <thread>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace {

// Treats every negative code as fatal, including the EAGAIN with which FFmpeg asks for more input.
void check(int result)
{
    if (result < 0)
        qFatal("bench: %s", qPrintable(ff::errorText(result)));
}

ff::InputContext openInput(const char* format, const QString& url)
{
    // Has to come first, as av_find_input_format finds only formats that are registered.
    ZavFFmpeg::registerAll();
    // A grabbing device that honours this waits about 1 ms between pictures, which leaves the pace
    // to the caller. Formats without such an option leave it in the dictionary, which is no error.
    ff::Dictionary unpaced{{"framerate", "1000"}};
    AVFormatContext* input = nullptr;
    check(avformat_open_input(&input, qPrintable(url), av_find_input_format(format), unpaced.address()));
    return ff::InputContext(input);
}

} // namespace

BareDecoder::BareDecoder(AVCodecID id, const AVCodecParameters* parameters)
    : m_context(avcodec_alloc_context3(avcodec_find_decoder(id)))
{
    // Must happen before the codec is opened. Without parameters, the packets themselves have to
    // carry the stream's headers.
    if (parameters)
        check(avcodec_parameters_to_context(m_context.get(), parameters));
    check(avcodec_open2(m_context.get(), nullptr, nullptr));
}

// Needs a stream in which each packet yields a picture at once. The reference is to a frame that
// is reused, so it holds only until the next call.
AVFrame& BareDecoder::decode(const AVPacket& packet)
{
    check(avcodec_send_packet(m_context.get(), &packet));
    check(avcodec_receive_frame(m_context.get(), m_picture.get()));
    return *m_picture;
}

QImage BarePreviewer::convert(const AVFrame& picture)
{
    // Made for the first picture and then kept, so all later pictures must have the same size and
    // be YUV 4:2:0.
    if (!m_scaler)
        m_scaler.reset(sws_getContext(picture.width, picture.height, AV_PIX_FMT_YUV420P, picture.width,
                                      picture.height, AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR, nullptr, nullptr,
                                      nullptr));
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    uint8_t* const planes[4] = {image.bits()};
    const int lineBytes[4] = {image.bytesPerLine()};
    check(sws_scale(m_scaler.get(), picture.data, picture.linesize, 0, picture.height, planes, lineBytes));
    return image;
}

// Reads the stream's parameters right after opening, so the format has to create its stream while
// reading the header. m_input is declared before m_decoder, which relies on it.
BareSender::BareSender(const char* format, const QString& url, QSize size, int fps, const QString& filters)
    : m_input(openInput(format, url))
    , m_decoder(m_input->streams[0]->codecpar->codec_id, m_input->streams[0]->codecpar)
{
    buildGraph(fps, filters);
    openEncoder(size, fps);
}

void BareSender::buildGraph(int fps, const QString& filters)
{
    const AVCodecParameters& input = *m_input->streams[0]->codecpar;
    // The time base of 1/fps lets next() use a plain picture count as the timestamp.
    const QString source =
        QString::asprintf("buffer=video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1,", input.width,
                          input.height, input.format, fps);
    AVFilterInOut* inputs = nullptr;
    AVFilterInOut* outputs = nullptr;
    // Takes effect only if set before filters are added to the graph.
    m_graph->nb_threads = 1;
    check(avfilter_graph_parse2(m_graph.get(), qPrintable(source + filters), &inputs, &outputs));
    check(avfilter_graph_config(m_graph.get(), nullptr));

    // The buffer source is written in front of the other filters, so it is the first in the graph.
    // Sinks are collected in the order of the text: the first is encoded, the second previewed.
    m_source = m_graph->filters[0];
    for (AVFilterContext* filter : std::span(m_graph->filters, m_graph->nb_filters)) {
        if (filter->nb_outputs == 0)
            m_sinks.push_back(filter);
    }
}

void BareSender::openEncoder(QSize size, int fps)
{
    m_encoder.reset(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_H264)));
    m_encoder->width = size.width();
    m_encoder->height = size.height();
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->time_base = {1, fps};
    m_encoder->thread_count = 1;
    m_encoder->gop_size = 15;
    // Grows with the square root of the area: 1280 x 720 has a root of 960, which gives 960,000 /
    // 2.7, about 355,555 bit/s.
    m_encoder->bit_rate = static_cast<int64_t>(std::sqrt(size.width() * size.height()) * 1000 / 2.7);
    // With zerolatency the encoder holds no pictures back, which next() relies on when it asks for
    // a packet after each one.
    ff::Dictionary tuning{{"tune", "zerolatency"}, {"preset", "medium"}};
    check(avcodec_open2(m_encoder.get(), nullptr, tuning.address()));
}

QByteArray BareSender::next()
{
    check(av_read_frame(m_input.get(), m_packet.get()));
    AVFrame& captured = m_decoder.decode(*m_packet);
    av_packet_unref(m_packet.get());
    captured.pts = m_pictures++;
    // Takes over the picture's reference and leaves the decoder's frame empty, so captured must
    // not be read after this.
    check(av_buffersrc_add_frame(m_source, &captured));

    if (m_sinks.size() > 1) {
        check(av_buffersink_get_frame(m_sinks[1], m_picture.get()));
        // The image is thrown away; only the cost of making it counts.
        m_previewer.convert(*m_picture);
        av_frame_unref(m_picture.get());
    }
    check(av_buffersink_get_frame(m_sinks[0], m_picture.get()));
    // Clears the type left by the decoder, as x264 would otherwise be forced to follow it, for
    // instance to make each picture a key picture.
    m_picture->pict_type = AV_PICTURE_TYPE_NONE;
    check(avcodec_send_frame(m_encoder.get(), m_picture.get()));
    av_frame_unref(m_picture.get());

    check(avcodec_receive_packet(m_encoder.get(), m_packet.get()));
    // Copies the bytes, because the packet is released next and used again for the following
    // capture.
    QByteArray accessUnit(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
    av_packet_unref(m_packet.get());
    return accessUnit;
}

BareSender bareCamera(QSize size)
{
    const QString pattern = QString::asprintf("testsrc2=size=%dx%d:rate=15", size.width(), size.height());
    // Scaling covers the target and cropping trims the excess: 640 x 480 for a 1280 x 720 target
    // would become 1280 x 960 and lose 240 lines. The encode sink has to stay ahead of the display
    // sink.
    const QString filters = QString("scale=w=%1:h=%2:force_original_aspect_ratio=increase, crop=%1:%2,"
                                    "format=pix_fmts=yuv420p, split [encode] [display];"
                                    "[encode] buffersink; [display] buffersink");
    return {"lavfi", pattern, size, 15, filters.arg(size.width()).arg(size.height())};
}

double cpuPerStep(int fps, const std::function<void()>& step)
{
    int steps = 0;
    // Kept across calls of work, so the warm-up and the window form one schedule. A step that
    // overruns is followed by shorter sleeps until the schedule is met again.
    auto turn = std::chrono::steady_clock::now();
    const auto work = [&](std::chrono::milliseconds duration) {
        for (const auto end = turn + duration; turn < end; ++steps) {
            std::this_thread::sleep_until(turn += 1'000'000us / fps);
            step();
        }
    };
    return cpuPerUnit(work, [&steps] { return steps; });
}
