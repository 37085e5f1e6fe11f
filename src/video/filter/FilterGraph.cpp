/*
 * Turns a textual FFmpeg description into a configured graph, then pushes pictures into its
 * sources and pulls results out of its sinks. Building ends by sorting the graph's end points into
 * two lists, whose positions are the input and output numbers used by feeding and draining. A
 * caller feeds first and drains after, since draining leaves an output as soon as it has nothing
 * ready.
 */
#include "video/filter/FilterGraph.h"

#include <QDebug>

#include <span>
#include <string_view>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

std::optional<FilterGraph> FilterGraph::build(const QString& description)
{
    FilterGraph graph;
    Q_CHECK_PTR(graph.m_graph.get());

    // Every stage of a pipeline has a thread already; by default each graph would add one for every core.
    graph.m_graph->nb_threads = 1;
    graph.m_graph->thread_type = 0;

    // FFmpeg returns the unlinked pads as lists that the caller owns. Both are freed before the
    // result is checked, so the early returns do not leak them.
    AVFilterInOut* openInputs = nullptr;
    AVFilterInOut* openOutputs = nullptr;
    const int parsed =
        avfilter_graph_parse2(graph.m_graph.get(), qUtf8Printable(description), &openInputs, &openOutputs);
    avfilter_inout_free(&openInputs);
    avfilter_inout_free(&openOutputs);
    if (parsed < 0) {
        qDebug("Cannot parse filters: %s", qUtf8Printable(description));
        return std::nullopt;
    }
    if (avfilter_graph_config(graph.m_graph.get(), nullptr) < 0) {
        qDebug("Cannot config filter graph.\n");
        return std::nullopt;
    }

    graph.findFilterContexts();
    return graph;
}

void FilterGraph::findFilterContexts()
{
    for (AVFilterContext* context : std::span(m_graph->filters, m_graph->nb_filters)) {
        const std::string_view kind = context->filter->name;
        if (kind == "buffer")
            m_sources.push_back(context);
        else if (kind == "buffersink")
            m_sinks.push_back(context);
    }
}

AVFilterContext* FilterGraph::bufferSrcContext(int input) const
{
    return input < std::ssize(m_sources) ? m_sources[input] : nullptr;
}

bool FilterGraph::feed(int input, const VideoFrame& picture)
{
    AVFilterContext* source = bufferSrcContext(input);
    // With KEEP_REF, FFmpeg takes a reference of its own and leaves the caller's frame intact, so
    // the same picture can be fed again.
    return source && av_buffersrc_add_frame_flags(source, picture.frame(), AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

int FilterGraph::drain(const Receiver& receiver)
{
    int failedOutputs = 0;
    for (int output = 0; output < std::ssize(m_sinks); ++output) {
        int result = 0;
        while ((result = av_buffersink_get_frame(m_sinks[output], m_sinkFrame.get())) >= 0) {
            receiver(VideoFrame(m_sinkFrame.get()), output);
            av_frame_unref(m_sinkFrame.get());
        }
        // EAGAIN means that the output needs more input, and EOF that it has ended. Any other
        // error counts this output once.
        failedOutputs += result != AVERROR(EAGAIN) && result != AVERROR_EOF;
    }
    return failedOutputs;
}
