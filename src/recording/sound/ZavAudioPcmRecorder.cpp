/*
 * Brings captured sound from the thread that delivers it to the thread that encodes it, through a
 * fifo under one mutex. When mixing, the capture thread reads chunks into a backlog, adds the
 * microphone to the oldest and stores them; with the microphone alone, its callback stores them
 * directly. `get_audio_frame` waits on the condition variable for enough samples. `endSound` marks
 * the end in both modes, after which the fifo is drained before the end is reported.
 */
#include "recording/sound/ZavAudioPcmRecorder.h"

#include "audio/engine/mix/ZavAudioProcess.h"
#include "core/MediaProtocolCallbacks.h"
#include "recording/sound/SoundCapture.h"

#include <QDebug>

#include <sstream>

namespace {

constexpr size_t kBacklogChunks = 200;
constexpr auto kMaxWaitForFrame = std::chrono::milliseconds(50);

// Sound that stays away for 10 s of waiting. A process that is stopped (by a debugger, or with its virtual
// machine) waits no more meanwhile, so a freeze of the host is no failure; one that is starved waits longer.
constexpr int kMaxPassesWithoutChunk = 1000; ///< Of the capture loop, `kChunkMs` each.
constexpr int kMaxWaitsWithoutChunk = 200;   ///< In vain for a frame, `kMaxWaitForFrame` each.

} // namespace

ZavAudioPcmRecorder::ZavAudioPcmRecorder(bool micIncluded)
    : m_microphone(micIncluded, [this] { emit aMicDataExcept(); })
{
}

ZavAudioPcmRecorder::~ZavAudioPcmRecorder()
{
    // The capture loop sees the flag on its next pass, mixes what it holds and returns. The join
    // must follow, because that thread uses this object's members.
    stop_flag = true;
    if (!m_captureThread.joinable())
        return;
    qInfo("begin to wait audioRecThread");
    m_captureThread.join();
    qInfo("end to wait audioRecThread ");
}

void ZavAudioPcmRecorder::start_record(RecordFormat format)
{
    // `capture` has returned before the signal goes out, and its local `SoundCapture` has closed
    // the device by then.
    m_captureThread = std::thread([this, format] {
        capture(format);
        emit finished();
        qInfo("pcm record thread is over");
    });
}

void ZavAudioPcmRecorder::start_mic_record(RecordFormat format)
{
    _only_mic_flag = true;
    m_waitsWithoutChunk = 0;
    // The fifo is opened before listening starts, since the callback writes to it. A failure ends
    // the sound, so that the encoder's side gets `Ended` instead of waiting.
    if (!init_audio_output_res(format)) {
        endSound();
        return;
    }
    m_microphone.listenAlone(format.sampleRate, [this](SoundChunk chunk) {
        m_waitsWithoutChunk = 0;
        store_mixer_audio_data(std::move(chunk), m_paused);
    });
}

void ZavAudioPcmRecorder::stop_record()
{
    // Taken before the flag is set, so the text tells whether the stop had been asked for already.
    const std::string text = statistics();
    stop_flag = true;
    qInfo().nospace() << "audio record statistics is " << text.c_str();
    MediaProtocolCallbacks::reportStatistics(false, "record", "a", text);
}

void ZavAudioPcmRecorder::stop_mic_record()
{
    m_microphone.stopListening();
    endSound();
}

ZavAudioPcmRecorder::Fetch ZavAudioPcmRecorder::get_audio_frame(AVFrame& frame)
{
    // Must come before the lock: giving up leads to `endSound`, which takes the same mutex, and
    // that isn't recursive.
    if (_only_mic_flag && !m_ended)
        giveUpOnSilentMicrophone();

    std::unique_lock lock(m_fifoMutex);
    // After the end, too few samples are an answer as well. With 300 left and 1024 wanted, this
    // call yields a frame of 300 and the next one `Ended`.
    const auto hasAnswer = [&] { return m_fifo.size() >= frame.nb_samples || m_ended; };
    // The wake is used up only when there is no answer yet; otherwise it stays for a later wait.
    mix_fifo_cond.wait_for(lock, kMaxWaitForFrame,
                           [&] { return hasAnswer() || std::exchange(m_woken, false); });
    if (!hasAnswer()) {
        ++m_waitsWithoutChunk;
        return Fetch::NotYet;
    }
    if (m_fifo.size() == 0)
        return Fetch::Ended;

    m_fifo.read(frame);
    return Fetch::Frame;
}

void ZavAudioPcmRecorder::wake()
{
    qInfo("ZavAudioPcmRecorder::wake all");
    const std::lock_guard lock(m_fifoMutex);
    m_woken = true;
    mix_fifo_cond.notify_all();
}

bool ZavAudioPcmRecorder::init_audio_output_res(RecordFormat format)
{
    const std::lock_guard lock(m_fifoMutex);
    m_ready = m_fifo.open(format);
    if (!m_ready)
        qWarning("fail to call init_audio_output_res");
    return m_ready;
}

void ZavAudioPcmRecorder::capture(RecordFormat format)
{
    SoundCapture source;
    // A direct connection runs the handler in the emitting thread at once, with no need for an
    // event loop in the recorder's thread.
    connect(&source.device(), &AudioDeviceGeneric::sendFirstPktTime, this,
            &ZavAudioPcmRecorder::processFirstAudioGot, Qt::DirectConnection);

    if (source.start(format.sampleRate) && init_audio_output_res(format)) {
        m_microphone.listen(format.sampleRate);
        mixUntilStopped(source);
        m_microphone.stopListening();
    } else {
        emit aOpenExcept();
    }

    // Before the device is closed: a sound system that hangs must not keep the file from being finished.
    endSound();
}

// Each pass sleeps for one chunk's length, takes all that the source has waiting and mixes
// whatever exceeds the backlog's length.
void ZavAudioPcmRecorder::mixUntilStopped(SoundCapture& source)
{
    // A pause is noted as a chunk comes in, not 2 s later when it is mixed.
    std::deque<std::pair<SoundChunk, bool>> backlog;
    // With 203 chunks waiting and a length of 200, the three oldest are mixed and stored; a length
    // of 0 empties the backlog.
    const auto mixDownTo = [&](size_t length) {
        for (; backlog.size() > length; backlog.pop_front()) {
            auto& [chunk, wasPaused] = backlog.front();
            m_microphone.mixInto(chunk);
            store_mixer_audio_data(std::move(chunk), wasPaused);
        }
    };

    int passesWithoutChunk = 0;
    for (bool isLastPass = false; !isLastPass;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kChunkMs));
        // Noted before the source is read, so the chunks waiting when the stop is seen still get
        // into the recording.
        isLastPass = stop_flag;
        ++passesWithoutChunk;
        // Time spent in fruitless reads is turned into passes: an attempt of 700 ms to open the
        // device adds 70.
        const auto readingSince = std::chrono::steady_clock::now();
        while (std::optional<SoundChunk> chunk = source.read()) {
            passesWithoutChunk = 0;
            backlog.emplace_back(std::move(*chunk), m_paused);
        }
        // Opening a lost stream again may take a while, and that is waiting too.
        if (passesWithoutChunk > 0)
            passesWithoutChunk += static_cast<int>((std::chrono::steady_clock::now() - readingSince) /
                                                   std::chrono::milliseconds(kChunkMs));
        if (passesWithoutChunk >= kMaxPassesWithoutChunk) {
            qWarning("getCount , long time to get recorded data");
            emit aCaptureExcept();
            isLastPass = true;
        }
        // The last pass can't wait for the microphone any longer, and mixes the whole backlog with
        // what has come in.
        mixDownTo(isLastPass ? 0 : kBacklogChunks);
    }
}

void ZavAudioPcmRecorder::processFirstAudioGot(qulonglong timestampUs)
{
    emit firstAudioGot(timestampUs);
    qInfo().nospace() << "ZavAudioPcmRecorder emit timestamp " << timestampUs;
}

void ZavAudioPcmRecorder::store_mixer_audio_data(SoundChunk chunk, bool wasPaused)
{
    const std::lock_guard lock(m_fifoMutex);
    // Each chunk left out moves all later stamps back by its length. After 300 of them, 3 s in
    // all, a chunk captured at 5,000,000 us is stored as 2,000,000.
    if (wasPaused) {
        m_pausedUs += kChunkUs;
        return;
    }
    chunk.timestampUs -= m_pausedUs;
    m_fifo.write(std::move(chunk));
    mix_fifo_cond.notify_all();
}

void ZavAudioPcmRecorder::giveUpOnSilentMicrophone()
{
    // The host may well close the microphone for the length of a pause.
    if (m_paused) {
        // Starting the count afresh gives the microphone the full time again after the pause.
        m_waitsWithoutChunk = 0;
    } else if (m_waitsWithoutChunk >= kMaxWaitsWithoutChunk) {
        qWarning(" long time elapsed , but no data can ben got");
        stop_mic_record();
    }
}

void ZavAudioPcmRecorder::endSound()
{
    // The flag is atomic, but without the lock it could change between a waiting reader's check
    // and its sleep, and the notification would be missed.
    const std::lock_guard lock(m_fifoMutex);
    m_ended = true;
    mix_fifo_cond.notify_all();
}

std::string ZavAudioPcmRecorder::statistics() const
{
    const MicFeed::Counters counters = m_microphone.counters();
    std::ostringstream text;
    // Another global locale could put grouping marks into the numbers, which would break the JSON.
    text.imbue(std::locale::classic());
    text << R"({"mic_included":)" << isMicIncluded();
    text << R"(,"stop_flag":)" << stop_flag;
    text << R"(,"_only_mic_flag":)" << _only_mic_flag;
    text << R"(,"totol count ":)" << counters.pushed;
    text << R"(,"used count ":)" << counters.mixer.used;
    text << R"(, "resample err count":)" << counters.resampleErrors;
    text << R"(,"left count ":)" << counters.mixer.left;
    text << R"(,"micLessCount ":)" << counters.mixer.stale;
    text << R"(,"micLessdiff":)" << counters.mixer.oldestStaleMs;
    text << R"(,"recCount":)" << ZavAudioProcess::instance()->micRecorderCount();
    text << R"(,"currentRec":)" << this << '}';
    return text.str();
}
