#pragma once

#include "core/FFmpeg.h"

#include <span>

/// Changes the volume of interleaved sound through an FFmpeg filter graph. One thread at a time.
class VolumeFilter {
public:
    VolumeFilter();

    /// Builds the graph, for frames of `samples` samples a channel. The volume keeps two decimals.
    bool InitFilter(float volume, int sampleRate, int channels, AVSampleFormat sampleFormat, int samples);

    /// Filters exactly one frame in place.
    bool filter(std::span<uint8_t> data);

    /// -1.0 until a graph has been built.
    float volume() const { return m_volume; }

    void release();

private:
    bool createSource();
    bool createSink();
    bool connectThrough(float volume);
    bool feed(std::span<const uint8_t> data);
    size_t frameBytes() const;

    ff::FilterGraph m_graph;
    AVFilterContext* m_source = nullptr; ///< Owned by the graph.
    AVFilterContext* m_sink = nullptr;   ///< Owned by the graph.
    ff::Frame m_frame;
    AVSampleFormat m_sampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout m_layout{};
    int m_sampleRate = 0;
    int m_samples = 0;
    float m_volume = -1;
    int64_t m_samplesFed = 0; ///< The next frame's time stamp.
};
