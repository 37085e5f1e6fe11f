/*
 * Runs a recording as a chain of steps in record(): the picture starts first, its encoder
 * parameters open the outputs, then the sound starts and both are interleaved until a stop or a
 * failure. goesOn() is the gate between and inside the steps: it delivers posted events and picks
 * up failures of the feed and the writer. m_failure keeps the first failure, and reportEnd() turns
 * it into signals once the outputs are finished.
 */
#include "recording/ZavAVRecorder.h"

#include "recording/output/FFmpegLogCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>

namespace {

using namespace std::chrono_literals;

constexpr auto kWaitPass = 10ms;
// 6000 passes of 10 ms make 60 s of sleep; what goesOn() takes in each pass comes on top.
constexpr int kMaxWaitPasses = 6000;
constexpr auto kMaxWaitForLastPictures = 10s;

} // namespace

ZavAVRecorder::ZavAVRecorder(RecordingTarget target, ClassroomScene scene, bool micIncluded)
    : Recorder({"ZavAVRecorder", "on air already", QtInfoMsg, "avrecord Current Priority="},
               std::move(target), micIncluded)
    , m_scene(std::move(scene))
{
}

void ZavAVRecorder::pause_record()
{
    Recorder::pause_record();
    // The check belongs inside the posted step: m_video exists only from startVideo() until
    // record() lets go of it.
    post([this] {
        if (m_video)
            m_video->source().pause();
    });
}

void ZavAVRecorder::resume_record()
{
    Recorder::resume_record();
    post([this] {
        if (m_video)
            m_video->source().resume();
    });
}

void ZavAVRecorder::changeVideoRecordMode(const QString& mode)
{
    post([this, mode] {
        // Kept in the scene as well, so that a feed made later by startVideo() begins in this
        // mode.
        m_scene.mode = mode;
        if (m_video)
            m_video->source().changeRecordMode(mode);
    });
}

void ZavAVRecorder::open_screen(int x, int y, int width, int height)
{
    m_scene.overlay = QRect(x, y, width, height);
    if (m_video)
        m_video->source().openScreen(x, y, width, height);
}

void ZavAVRecorder::close_screen()
{
    m_scene.overlay.reset();
    if (m_video)
        m_video->source().closeScreen();
}

void ZavAVRecorder::resize_screen(int x, int y, int width, int height)
{
    if (m_video)
        m_video->source().resizeScreen(x, y, width, height);
}

void ZavAVRecorder::announce()
{
    qInfo("start recording screen... 9.1.15.20");
    ffmpeg_log_capture_begin();
}

void ZavAVRecorder::record(const RecordingTarget& target, ZavAudioPcmRecorder& sound)
{
    // The object may record again, so nothing of an earlier recording may remain.
    m_failure.reset();
    m_soundWasStarted = false;
    _audioTimeStamp = 0;
    // goesOn() uses m_writer without a check, so it has to be there before the first step and
    // outlast the last one.
    m_writer.emplace(target, ClassroomFeed::kFps, [this](int ret, int size) { emit pushing(ret, size); });

    if (!m_writer->outputs().isValid()) {
        qInfo("fail to avformat_alloc_output_context2");
        fail(ZavErrorOutputContext);
    } else if (!m_writer->outputs().pushGoesToTheNetwork()) {
        qWarning("The push URL names no network protocol");
        fail(ZavErrorOutputOpen);
    }
    // Each step returns false after a stop or a failure, which skips the ones behind it. Control
    // still reaches the clean-up below, whichever step was the last.
    if (goesOn() && startVideo() && openOutputs() && startSound(sound))
        interleave(sound);

    if (m_writer->outputs().isOpen())
        writeOutTheRest(sound);
    else if (m_soundWasStarted)
        sound.stop_record(); // For a push that was refused after the sound had started.
    m_video.reset();
    m_writer->outputs().finish();
    reportEnd();
    m_writer.reset();
}

bool ZavAVRecorder::startVideo()
{
    m_video.emplace(m_scene);
    qInfo("video recorder started .....................");

    const int passes = waitFor([this] { return m_video->parameters() != nullptr; });
    // A stop or an earlier failure also ends the wait without parameters. fail() then keeps the
    // earlier error, and reportEnd() passes over any error after a stop.
    if (!m_video->parameters())
        return fail(ZavErrorVideoEncoderLate);
    qInfo().nospace() << "wait video opended count is " << passes;
    return goesOn();
}

bool ZavAVRecorder::openOutputs()
{
    // The outputs need the encoder's parameters for their streams, which is why the picture has to
    // start first. The predicate lets a stop cut the opening short.
    const auto error = m_writer->open(*m_video->parameters(), [this] { return goesOn(); });
    return error ? fail(*error) : goesOn();
}

bool ZavAVRecorder::startSound(ZavAudioPcmRecorder& sound)
{
    // Connected before the sound starts, so that the first time stamp can't be missed. Being
    // direct, the slot runs in the thread that emits, hence the atomic _audioTimeStamp.
    connect(&sound, &ZavAudioPcmRecorder::firstAudioGot, this, &ZavAVRecorder::processFirstAudioGot,
            Qt::DirectConnection);
    sound.start_record(m_writer->encoder().format());
    m_soundWasStarted = true;
    qInfo("....... started audio record thread");

    const int passes = waitFor([&] { return sound.is_ready() || sound.hasEnded(); });
    if (!sound.is_ready())
        return fail(ZavErrorAudioRecorderLate);
    qInfo().nospace() << "wait audio opended count is " << passes;

    const auto hasBothTimeStamps = [this] { return _audioTimeStamp != 0 && m_video->originUs(); };
    waitFor([&] { return hasBothTimeStamps() || sound.hasEnded(); });
    // Reached without both time stamps when the sound has ended or the minute is over. With
    // neither there, the missing sound is the one reported.
    if (goesOn() && !hasBothTimeStamps()) {
        qInfo("audio can not get first time stamp");
        fail(_audioTimeStamp == 0 ? ZavErrorNoFirstAudio : ZavErrorNoFirstVideo);
    }
    return goesOn();
}

void ZavAVRecorder::interleave(ZavAudioPcmRecorder& sound)
{
    // The pictures come a second or so ahead of their sound. The muxers hold them until it has caught up.
    m_writer->setOrigin(*m_video->originUs(), _audioTimeStamp);
    while (goesOn()) {
        m_writer->write_video(m_video->takePackets());

        // A result that is neither Frame nor Ended just leads to another pass, which writes the
        // pictures that have come meanwhile.
        const auto fetch = sound.get_audio_frame(m_writer->encoder().frame());
        if (fetch == ZavAudioPcmRecorder::Fetch::Frame) {
            m_writer->write_audio();
        } else if (fetch == ZavAudioPcmRecorder::Fetch::Ended) {
            qInfo("no data can be got");
            qInfo("fail to get audio frame and pts");
            fail(ZavErrorNoAudioFrame);
        }
    }
}

// Both sources are told to end before anything is collected, so that what they still hold gets
// into the outputs. Runs after a stop and after a failure alike, provided the outputs are open.
void ZavAVRecorder::writeOutTheRest(ZavAudioPcmRecorder& sound)
{
    m_video->source().flush();
    if (m_soundWasStarted)
        sound.stop_record();

    // waitFor() is no use here: after a stop or a failure goesOn() is false and would end the wait
    // at once. Posted events are therefore delivered by hand.
    for (const QDeadlineTimer deadline(kMaxWaitForLastPictures);
         !m_video->isFlushed() && !deadline.hasExpired();) {
        std::this_thread::sleep_for(kWaitPass);
        QCoreApplication::sendPostedEvents();
    }

    // A recording that ends while it waits for a first time stamp has only the other stream.
    const int64_t audioUs = _audioTimeStamp;
    // The missing origin is taken from the other stream. With a first picture at 3000000 and no
    // sound, audioUs is 0 and both origins become 3000000; with sound alone at 5000000, both
    // become 5000000.
    const int64_t videoUs = m_video->originUs().value_or(audioUs);
    m_writer->setOrigin(videoUs, audioUs != 0 ? audioUs : videoUs);

    m_writer->write_video(m_video->takePackets());
    drain(sound, m_writer->encoder(), [this] { m_writer->write_audio(); });
    m_writer->flush();
}

void ZavAVRecorder::reportEnd()
{
    // The host that stopped a recording hears no more of how it went.
    if (!m_failure || wasStopped()) {
        emit closed();
        qInfo("recording screen is finished");
        return;
    }
    qWarning("Failed to record in ZavAVRecorder.");
    // Has to come before the capture ends, since ending it clears the lines.
    ffmpeg_log_capture_upload();
    ffmpeg_log_capture_end();

    // Rests on the order of the ZavCameraError values: one below ZavErrorEncoderOpen gives closed
    // and then failed, any other failed and then closed.
    const bool closesFirst = *m_failure < ZavErrorEncoderOpen;
    if (!closesFirst)
        emit failed(*m_failure);
    emit closed();
    qInfo("recording screen is in error");
    if (closesFirst)
        emit failed(*m_failure);
}

/// Delivers the video source's reports and the owner's requests, none of which does more than take a note.
bool ZavAVRecorder::goesOn()
{
    QCoreApplication::sendPostedEvents();
    // The feed is asked before the writer, so its error is the one kept when both have failed.
    if (!m_failure && m_video)
        m_failure = m_video->failure();
    if (!m_failure)
        m_failure = m_writer->failure();
    return !m_failure && !wasStopped();
}

bool ZavAVRecorder::fail(ZavCameraError error)
{
    // Only the first error counts; later ones are mostly its consequences. The result is false so
    // that a step can end with a call of this.
    m_failure = m_failure.value_or(error);
    return false;
}

/// Waits for a minute at most, and only while the recording goes on. Returns the number of passes.
int ZavAVRecorder::waitFor(const std::function<bool()>& condition)
{
    // goesOn() comes before the condition, so that events just delivered can already fulfil it.
    // The count doesn't tell why the wait ended: callers have to test their condition again.
    int passes = 0;
    for (; goesOn() && !condition() && passes < kMaxWaitPasses; ++passes)
        std::this_thread::sleep_for(kWaitPass);
    return passes;
}

void ZavAVRecorder::processFirstAudioGot(qulonglong timeStamp)
{
    _audioTimeStamp = static_cast<int64_t>(timeStamp);
    qInfo().nospace() << "get first audio packet time stamp " << timeStamp;
}
