/*
 * Builds the video source for a scene, starts it and stores what its signals bring, for the
 * recorder to pick up. The connections are made before the start, so that no early signal is
 * missed.
 */
#include "recording/ClassroomFeed.h"

#include "video/capture/VideoReader.h"

#include <QDebug>

namespace {

constexpr float kBitrateX = 1;

WorkerPtr<LiveClassroom> makeSource(const ClassroomScene& scene)
{
    if (const auto& area = scene.overlay) {
        return makeWorker<LiveClassroom>(scene.mode, scene.watermark, scene.logoPath, scene.logoDigest,
                                         area->x(), area->y(), area->width(), area->height(),
                                         scene.resolution, kBitrateX);
    }
    return makeWorker<LiveClassroom>(scene.mode, scene.watermark, scene.logoPath, scene.logoDigest,
                                     scene.resolution, kBitrateX);
}

} // namespace

ClassroomFeed::ClassroomFeed(const ClassroomScene& scene)
    : m_source(makeSource(scene))
{
    LiveClassroom* const source = m_source.get();
    connect(source, &LiveClassroom::encoderOpened, this,
            [this](const VideoEncodeCodecContext& encoder) { m_encoder.emplace(encoder); });
    connect(source, &LiveClassroom::firstVPktTimeStamp, this, &ClassroomFeed::firstVPktTimeStampGot);
    connect(source, &LiveClassroom::packetGot, this,
            [this](const VideoPacket& packet) { m_packets.push_back(packet); });
    // The first failure stays, and later ones, which may just follow from it, don't replace it.
    connect(source, &LiveClassroom::failed, this,
            [this](ZavCameraError error) { m_failure = m_failure.value_or(error); });
    connect(source, &LiveClassroom::flushed, this, [this] { m_isFlushed = true; });
    source->start();
}

ClassroomFeed::~ClassroomFeed()
{
    // `m_source` is declared first and so destroyed last; a signal that came while it goes would
    // find the packets and the other members gone.
    m_source->disconnect(this);
}

void ClassroomFeed::firstVPktTimeStampGot(uint64_t timeStamp)
{
    qInfo() << "first video time stamp :" << timeStamp;

    // A change on the screen waits for the next grab, so on average a picture shows it half a period late.
    constexpr int64_t kHalfPeriodUs = 1'000'000 / kFps / 2;
    // At 15 pictures a second the half period is 1,000,000 / 15 / 2 = 33,333 us, so the origin
    // lies that much before the sum of the first time stamp and the reader's lead.
    m_originUs = static_cast<int64_t>(timeStamp) + VideoReader::kFirstTimeStampLeadUs - kHalfPeriodUs;
}
