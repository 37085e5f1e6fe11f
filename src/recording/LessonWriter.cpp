/*
 * Shifts pictures and sound onto a common time line, writes them to the outputs and tallies the
 * results in a ledger. `open` comes first, then `setOrigin`, then the writes, and `flush` after
 * the last sound frame. Pictures move by whole frames and sound by microseconds, both relative to
 * the same origin.
 */
#include "recording/LessonWriter.h"

#include <QDebug>

namespace {

constexpr int kVideoStream = 0;
constexpr int kAudioStream = 1;
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

} // namespace

LessonWriter::LessonWriter(const RecordingTarget& target, int fps, WriteLedger::Report report)
    : m_videoTimeBase{1, fps}
    , m_outputs(target)
    , m_ledger(std::move(report))
{
}

std::optional<ZavCameraError> LessonWriter::open(const AVCodecParameters& video,
                                                 const std::function<bool()>& keepWaiting)
{
    // The order of the two `addStream` calls matters: video is stream 0 and audio is stream 1, as
    // the packets are marked later.
    if (!m_outputs.addStream(video, m_videoTimeBase))
        return ZavErrorVideoEncoderLate;

    qInfo("av record begin to init audio .....................");
    if (!m_encoder.isValid())
        return ZavErrorAudioStream;
    // An encoder has to know about a global header before it opens, and its parameters are
    // complete only afterwards, so the audio stream is added last.
    if (!m_encoder.open(m_outputs.wantsGlobalHeader()))
        return ZavErrorAudioEncoder;
    qInfo("....... open audio well");
    if (!m_outputs.addStream(m_encoder.parameters(), m_encoder.timeBase()))
        return ZavErrorAudioStream;
    qInfo("add audio stream well");

    if (!m_outputs.open(true, keepWaiting))
        return failure().value_or(ZavErrorOutputOpen);
    qInfo("....... open file well");
    return std::nullopt;
}

void LessonWriter::setOrigin(int64_t videoUs, int64_t audioUs)
{
    if (m_originUs)
        return;

    // Pictures can be delayed by whole frames only, so the origin lies whole frames before theirs.
    const int64_t audioLeadUs = std::max<int64_t>(videoUs - audioUs, 0);
    // At 15 fps, with pictures from 1,100,000 and sound from 1,000,000, the lead is 1.5 frames,
    // rounded up to 2, and the origin becomes 966,667. Rounding down would put it after the first
    // sound, whose time stamp would then be negative.
    m_videoDelayFrames = av_rescale_q_rnd(audioLeadUs, kMicroseconds, m_videoTimeBase, AV_ROUND_UP);
    m_originUs = videoUs - av_rescale_q(m_videoDelayFrames, m_videoTimeBase, kMicroseconds);
    qInfo().nospace() << "_audioTimeStamp is " << audioUs << ", video_first_dts is " << videoUs
                      << ", minuend_ms is " << *m_originUs / 1000;
}

void LessonWriter::write_video(std::vector<VideoPacket> pictures)
{
    for (VideoPacket& picture : pictures) {
        AVPacket& packet = *picture.packet();
        packet.stream_index = kVideoStream;
        packet.pts += m_videoDelayFrames;
        packet.dts += m_videoDelayFrames;
        packet.duration = 1;
        m_ledger.addVideo(packet.size, m_outputs.write(packet));
    }
}

void LessonWriter::write_audio()
{
    AVFrame& frame = m_encoder.frame();
    // The stamp is replaced in place, so the frame needs a fresh one before the next call. Without
    // an origin `value` throws.
    frame.pts = av_rescale_q(frame.pts - m_originUs.value(), kMicroseconds, m_encoder.timeBase());
    if (!m_encoder.encode([this](AVPacket& packet) { writeAudioPacket(packet); }))
        m_ledger.addAudioFailure();
}

void LessonWriter::flush()
{
    m_encoder.flush([this](AVPacket& packet) { writeAudioPacket(packet); });
}

std::optional<ZavCameraError> LessonWriter::failure() const
{
    if (m_outputs.hasStalled())
        return ZavErrorOutputStalled;
    if (m_outputs.pushWasRefused())
        return ZavErrorOutputOpen;
    return m_ledger.failure();
}

void LessonWriter::writeAudioPacket(AVPacket& packet)
{
    packet.stream_index = kAudioStream;
    m_ledger.addAudio(packet.size, m_outputs.write(packet));
}
