#pragma once

#include "core/FFmpeg.h"

#include <QByteArray>
#include <QImage>

#include <chrono>
#include <functional>
#include <vector>

// The baselines: the FFmpeg calls that the engine makes, on one thread and with nothing around them.

/// Decodes packets.
class BareDecoder {
public:
    explicit BareDecoder(AVCodecID id, const AVCodecParameters* parameters = nullptr);

    AVFrame& decode(const AVPacket& packet);

private:
    ff::CodecContext m_context;
    const ff::Frame m_picture{av_frame_alloc()};
};

/// Turns pictures into images.
class BarePreviewer {
public:
    QImage convert(const AVFrame& picture);

private:
    ff::Scaler m_scaler;
};

/// Captures, filters and encodes. A second output of the filters is previewed.
class BareSender {
public:
    BareSender(const char* format, const QString& url, QSize size, int fps, const QString& filters);

    /// The next access unit.
    QByteArray next();

private:
    void buildGraph(int fps, const QString& filters);
    void openEncoder(QSize size, int fps);

    ff::InputContext m_input;
    BareDecoder m_decoder;
    const ff::FilterGraph m_graph{avfilter_graph_alloc()};
    AVFilterContext* m_source = nullptr;
    std::vector<AVFilterContext*> m_sinks;
    ff::CodecContext m_encoder;
    BarePreviewer m_previewer;
    const ff::Packet m_packet{av_packet_alloc()};
    const ff::Frame m_picture{av_frame_alloc()};
    int64_t m_pictures = 0;
};

BareSender bareCamera(QSize size);

/// Milliseconds of processor time for one call of `step`, when it is called `fps` times a second.
double cpuPerStep(int fps, const std::function<void()>& step);
