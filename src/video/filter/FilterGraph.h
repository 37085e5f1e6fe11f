#pragma once

#include "core/FFmpeg.h"
#include "video/VideoFrame.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

/// A configured FFmpeg filter graph that runs on the calling thread alone. Its inputs and outputs are
/// numbered in the order in which the description names its "buffer" and "buffersink" filters.
class FilterGraph {
public:
    using Receiver = std::function<void(const VideoFrame& picture, int output)>;

    /// Empty, with the reason logged, when FFmpeg does not accept the description.
    static std::optional<FilterGraph> build(const QString& description);

    /// Shares the picture's pixels with the graph.
    bool feed(int input, const VideoFrame& picture);

    /// Hands over every picture that is ready. Returns how many outputs failed; the others are still served.
    int drain(const Receiver& receiver);

private:
    void findFilterContexts();
    AVFilterContext* bufferSrcContext(int input) const;

    ff::FilterGraph m_graph{avfilter_graph_alloc()};
    ff::Frame m_sinkFrame{av_frame_alloc()};
    std::vector<AVFilterContext*> m_sources;
    std::vector<AVFilterContext*> m_sinks;
};
