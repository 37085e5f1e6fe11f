#pragma once

#include "video/filter/VideoFilters.h"

/// The filter stage of received video, which is shown as it comes: passes every picture on to the preview.
class CopyFilter : public VideoFilters {
public:
    void process(const VideoFrame& frame) override { dispatchFrame(frame, 0); }
    void changeInput(const VideoDecodeCodecContext&, int) override {}

protected:
    QString filterDescription() const override { return {}; }
    void dispatchFrame(const VideoFrame& frame, int) override { emit frameToPreviewGot(frame); }
};
