#pragma once

#include "video/pipeline/LiveClassroom.h"

#include <QRect>

#include <optional>
#include <vector>

/// What a classroom recording shows.
struct ClassroomScene {
    QString mode; ///< "window_TITLE" or "desktop_X_Y_WIDTH_HEIGHT".
    std::optional<QRect> overlay;
    bool watermark = false;
    QString logoPath;
    QString logoDigest;
    QString resolution;
};

/// Runs the video source of one recording, and collects what it reports whenever the events of the
/// recorder's thread are delivered.
class ClassroomFeed : public QObject {
public:
    static constexpr int kFps = 15;

    explicit ClassroomFeed(const ClassroomScene& scene);
    ~ClassroomFeed() override;

    LiveClassroom& source() { return *m_source; }

    /// Null until the encoder has opened.
    const AVCodecParameters* parameters() const { return m_encoder ? m_encoder->codecpar() : nullptr; }

    /// The moment, on the performance counter, that the packets' time stamps count from.
    std::optional<int64_t> originUs() const { return m_originUs; }

    std::vector<VideoPacket> takePackets() { return std::exchange(m_packets, {}); }
    std::optional<ZavCameraError> failure() const { return m_failure; }
    bool isFlushed() const { return m_isFlushed; }

private:
    void firstVPktTimeStampGot(uint64_t timeStamp);

    WorkerPtr<LiveClassroom> m_source;
    std::optional<VideoEncodeCodecContext> m_encoder;
    std::optional<int64_t> m_originUs;
    std::vector<VideoPacket> m_packets; ///< Oldest first.
    std::optional<ZavCameraError> m_failure;
    bool m_isFlushed = false;
};
