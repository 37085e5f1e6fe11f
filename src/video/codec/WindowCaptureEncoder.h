#pragma once

#include "video/codec/VideoEncoder.h"

/// Encodes a classroom recording: tuned for screen content, at one bitrate whatever the size, and with the
/// parameter sets in the codec parameters, where a muxer wants them. It looks ahead, so its packets lag
/// behind its pictures until `flush`.
class WindowCaptureEncoder : public VideoEncoder {
public:
    /// `baseBitrate` is in bits per second.
    WindowCaptureEncoder(int fps, int timeBaseDenominator, int baseBitrate, float bitrateX);
    ~WindowCaptureEncoder() override;

private:
    void configure(AVCodecContext& context) const override;
    double bitrateFor(int width, int height) const override;

    const int m_baseBitrate;
};
