#pragma once

#include "core/NewestOnly.h"
#include "video/codec/VideoDecoder.h"

/// The decoder behind a camera or a screen, whose packets each stand alone. It decodes only the newest
/// that is waiting, so a slow machine shows the latest picture instead of a growing backlog.
class CompressedSignalVideoDecoder : public VideoDecoder {
    Q_OBJECT

public:
    /// `stream` names it in the log.
    explicit CompressedSignalVideoDecoder(QString stream = "a local stream");
    ~CompressedSignalVideoDecoder() override;

public slots:
    void process(const VideoPacket& vp) override;
    void changeInput(const VideoDecodeCodecContext& vcc) override;

private:
    NewestOnly<VideoPacket> m_input;
};
