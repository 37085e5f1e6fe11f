/*
 * Keeps one filter graph in step with the pictures that pass through it. Offered pictures reach
 * the filter step through the newest-only holder; there the format is compared, a stale graph is
 * rebuilt, and the picture is fed and its results drained into the subclass's dispatch.
 */
#include "video/filter/VideoFilters.h"

#include <QDebug>

VideoFilters::VideoFilters(QSize outputSize)
    : Worker("VideoFilters")
    , m_outputWidth(evenSize(outputSize).width())
    , m_outputHeight(evenSize(outputSize).height())
    , m_newest(*this, [this](const VideoFrame& picture) { filter(picture); })
{
}

VideoFilters::~VideoFilters()
{
    qDebug("VideoFilters::~VideoFilters");
}

void VideoFilters::processComplex(const VideoFrame& frame, int bufferSrcIndex)
{
    if (bufferSrcIndex == 0 && frame.frame())
        m_newest.offer(frame);
}

void VideoFilters::changeInput(const VideoDecodeCodecContext& vcc, int fps)
{
    change(m_input, PictureFormat::of(vcc, fps));
}

void VideoFilters::changeOutput(int, int, int, int) {}

void VideoFilters::changeOutputSize(QSize size)
{
    const QSize even = evenSize(size);
    // The comparison follows the rounding, so going from 640x480 to 641x481 keeps the graph.
    if (even == QSize(m_outputWidth, m_outputHeight))
        return;
    m_outputWidth = even.width();
    m_outputHeight = even.height();
    resetFilterGraph();
}

void VideoFilters::resetFilterGraph()
{
    m_graph.reset();
    m_graphIsStale = true;
}

void VideoFilters::filter(const VideoFrame& picture)
{
    // A window changes its size unannounced, and an MJPEG camera's pixel format shows only when decoded.
    change(m_input, PictureFormat::of(picture, m_input.fps));
    // The flag is cleared before the build, so a refused description is not tried again for every
    // picture, but only after the next reset.
    if (std::exchange(m_graphIsStale, false))
        m_graph = initFilterGraph();
    if (!m_graph)
        return;

    if (!feed(*m_graph, picture)) {
        qWarning("Error while feeding the filtergraph!");
        // This picture is lost, and the next one starts with a fresh graph.
        resetFilterGraph();
        return;
    }
    const int failedOutputs =
        m_graph->drain([this](const VideoFrame& frame, int sinkIndex) { dispatchFrame(frame, sinkIndex); });
    for (int output = 0; output < failedOutputs; ++output)
        emit failed(ZavErrorFilterOutput);
}
