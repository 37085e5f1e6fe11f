#pragma once

#include "video/codec/VideoEncoder.h"

/// Encodes for watching as it happens: each picture's packet comes at once, and key frames come often
/// enough for late joiners. The bitrate grows with the square root of the picture's area.
class LiveEncoder : public VideoEncoder {
public:
    LiveEncoder(int fps, int timeBaseDenominator, float bitrateX);

private:
    void configure(AVCodecContext& context) const override;
    double bitrateFor(int width, int height) const override;
};

class LiveWebcamEncoder : public LiveEncoder {
public:
    using LiveEncoder::LiveEncoder;
    ~LiveWebcamEncoder() override;
};

class LiveScreenEncoder : public LiveEncoder {
public:
    using LiveEncoder::LiveEncoder;
    ~LiveScreenEncoder() override;
};
