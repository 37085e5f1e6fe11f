#pragma once

#include "Fuzzing.h"

#include <QSize>

extern "C" {
#include <libavutil/pixfmt.h>
}

/// An input of the video fuzzer is a run of these, one byte each.
enum Step : uint8_t {
    kSlice, ///< A block follows: one slice as it came from the network.
    kFrame, ///< A block follows: a frame buffer, which is sliced soundly and so reaches the decoder.
    kTick,  ///< The cache's timer fires.
    kStepCount
};

/// The frame buffers of a few small H.264 pictures, the first of them a key frame.
std::vector<Bytes> encodeClip(QSize size, AVPixelFormat format, const char* x264Parameters = "bframes=0");

/// The same frames, each key frame's parameter sets in a frame of their own before it, as some senders and
/// relays pack them.
std::vector<Bytes> withParameterSetsApart(const std::vector<Bytes>& clip);

/// Small slices, so that short inputs hold frames of several.
std::vector<Bytes> sliceFrame(uint32_t seq, std::span<const uint8_t> frameBuffer);

/// Sound streams of many kinds, whole and with slices lost, late and repeated, and inputs that once kept the
/// good stream from being shown.
std::vector<Bytes> videoSeeds();
