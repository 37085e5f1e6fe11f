#include "audio/engine/send/VolumeFilter.h"

#include "ZavFFmpeg.h"

#include <QDebug>

#include <algorithm>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace {

bool succeeded(int result, const char* complaint)
{
    if (result < 0)
        qDebug().nospace().noquote() << complaint << ff::errorText(result);
    return result >= 0;
}

/// A loose end of a graph under construction. The parser consumes or replaces it.
AVFilterInOut* looseEnd(const char* name, AVFilterContext* filter)
{
    AVFilterInOut* end = avfilter_inout_alloc();
    if (end) {
        end->name = av_strdup(name);
        end->filter_ctx = filter;
    }
    return end;
}

} // namespace

VolumeFilter::VolumeFilter()
{
    ZavFFmpeg::registerAll();
}

bool VolumeFilter::InitFilter(float volume, int sampleRate, int channels, AVSampleFormat sampleFormat,
                              int samples)
{
    release();
    if (samples <= 0) {
        qDebug() << "VolumeFilter::InitFilter"
                 << ":samples is <= 0";
        return false;
    }
    m_sampleFormat = sampleFormat;
    m_sampleRate = sampleRate;
    m_samples = samples;
    av_channel_layout_default(&m_layout, channels);

    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        qDebug("fail to avfilter_graph_alloc");
    else if (createSource() && createSink() && connectThrough(volume))
        m_frame.reset(av_frame_alloc());

    if (!m_frame) {
        release();
        return false;
    }
    m_volume = volume;
    return true;
}

bool VolumeFilter::createSource()
{
    // In decimal, FFmpeg would take the layout's mask for a number of channels.
    const QString arguments = QString("time_base=1/%1:sample_rate=%1:sample_fmt=%2:channel_layout=0x%3")
                                  .arg(m_sampleRate)
                                  .arg(av_get_sample_fmt_name(m_sampleFormat))
                                  .arg(m_layout.u.mask, 0, 16);
    return succeeded(avfilter_graph_create_filter(&m_source, avfilter_get_by_name("abuffer"), "in",
                                                  qPrintable(arguments), nullptr, m_graph.get()),
                     "Cannot create audio buffer source for audio:");
}

bool VolumeFilter::createSink()
{
    const auto limitTo = [this](const char* option, const auto& value, const char* complaint) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        return succeeded(av_opt_set_bin(m_sink, option, bytes, sizeof value, AV_OPT_SEARCH_CHILDREN),
                         complaint);
    };
    const QString layout = "0x" + QString::number(m_layout.u.mask, 16);
    return succeeded(avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("abuffersink"), "out",
                                                  nullptr, nullptr, m_graph.get()),
                     "Cannot create audio buffer sink for audio:") &&
           limitTo("sample_fmts", m_sampleFormat, "Cannot set output sample format") &&
           succeeded(av_opt_set(m_sink, "ch_layouts", qPrintable(layout), AV_OPT_SEARCH_CHILDREN),
                     "Cannot set output channel layout\n") &&
           limitTo("sample_rates", m_sampleRate, "Cannot set output sample rate\n");
}

bool VolumeFilter::connectThrough(float volume)
{
    const QByteArray description = "volume=" + QByteArray::number(volume, 'f', 2);
    AVFilterInOut* outputs = looseEnd("in", m_source);
    AVFilterInOut* inputs = looseEnd("out", m_sink);
    const int parsed = avfilter_graph_parse_ptr(m_graph.get(), description, &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);

    return succeeded(parsed, "Cannot avfilter_graph_parse_ptr for audio:") &&
           succeeded(avfilter_graph_config(m_graph.get(), nullptr),
                     "Cannot avfilter_graph_config for audio:");
}

bool VolumeFilter::filter(std::span<uint8_t> data)
{
    if (!m_frame) {
        qDebug("Audio frame is not initialed");
        return false;
    }
    if (data.size() != frameBytes() || !feed(data))
        return false;

    int result = 0;
    while ((result = av_buffersink_get_frame(m_sink, m_frame.get())) >= 0) {
        std::copy_n(m_frame->data[0], std::min<size_t>(data.size(), m_frame->linesize[0]), data.begin());
        av_frame_unref(m_frame.get());
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ||
           succeeded(result, "Error while av_buffersink_get_frame");
}

bool VolumeFilter::feed(std::span<const uint8_t> data)
{
    av_frame_unref(m_frame.get());
    m_frame->format = m_sampleFormat;
    m_frame->ch_layout = m_layout;
    m_frame->sample_rate = m_sampleRate;
    m_frame->nb_samples = m_samples;
    if (!succeeded(av_frame_get_buffer(m_frame.get(), 0), "Error allocating an audio buffer:"))
        return false;

    std::ranges::copy(data, m_frame->data[0]);
    m_frame->pts = m_samplesFed;
    m_samplesFed += m_samples;
    return succeeded(av_buffersrc_add_frame(m_source, m_frame.get()),
                     "Error while feeding the audio filtergraph: ");
}

/// The size of a frame's first plane, which is all of it in an interleaved format.
size_t VolumeFilter::frameBytes() const
{
    int bytes = 0;
    av_samples_get_buffer_size(&bytes, m_layout.nb_channels, m_samples, m_sampleFormat, 1);
    return bytes;
}

void VolumeFilter::release()
{
    m_frame.reset();
    m_graph.reset();
    m_source = nullptr;
    m_sink = nullptr;
}
