#include "audio/engine/send/AudioParser.h"

#include "audio/devices/core/AudioDeviceWindowsCore.h"
#include "audio/devices/core/AudioWindowsCoreSndLoopBack.h"
#include "audio/devices/wave/AudioDeviceWindowsWave.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "core/Clock.h"
#include "core/MediaProtocolCallbacks.h"
#include "core/WorkerThread.h"
#include "platform/ThreadPriority.h"

#include <QDebug>

#include <condition_variable>
#include <mutex>
#include <set>

namespace {

constexpr int kCoreAudioThroughDsp = 2;
constexpr int kLongOpenMs = 10 * 60 * 1000;
/// How often a close looks at whether the capture thread has gone into a call to the host meanwhile.
constexpr unsigned long kCallPollMs = 10;

/// A host may leave a player open when it exits, and its thread must not run into static destruction.
struct LiveParsers {
    std::mutex mutex;
    std::set<AudioParser*> parsers; ///< Those that a player owns.
    int lettingGo = 0; ///< Those that a player let go of, and that have not yet ended by themselves.
    std::condition_variable threadEnded; ///< Also when one of those has gone.
    bool endsAtExit = false;
    bool isExiting = false; ///< No capture loop begins any more.
};

LiveParsers& live()
{
    static auto* const live = new LiveParsers;
    return *live;
}

} // namespace

AudioParser::AudioParser(SenderState& sender, local_audio_state& capture)
    : m_sender(sender)
    , m_capture(capture)
    , m_reader(std::make_unique<AudioReader>(sender, capture))
{
    const auto noteOpened = [this] { m_opened.release(); };
    connect(this, &AudioParser::openfinished, noteOpened);
    connect(m_reader.get(), &AudioReader::openfinished, this, &AudioParser::openfinished,
            Qt::DirectConnection);
    connect(this, &AudioParser::finished, m_thread.get(), &QThread::quit, Qt::DirectConnection);
    connect(
        m_thread.get(), &QThread::finished, this,
        [this] {
            const std::lock_guard lock(live().mutex);
            m_hasThreadEnded = true;
            live().threadEnded.notify_all();
        },
        Qt::DirectConnection);

    m_thread->setObjectName("AudioParser");
    moveToThread(m_thread.get());
    m_thread->start();

    const std::lock_guard lock(live().mutex);
    live().parsers.insert(this);
    if (!std::exchange(live().endsAtExit, true))
        WorkerThread::atExit(endEveryCapture);
}

AudioParser::~AudioParser()
{
    {
        const std::lock_guard lock(live().mutex);
        live().parsers.erase(this);
    }
    endCapture();
    m_reader.reset();
    qInfo("AudioParser::~AudioParser()");

    if (m_ownCapture) {
        const std::lock_guard lock(live().mutex);
        --live().lettingGo;
        live().threadEnded.notify_all();
    }
}

void AudioParser::letGo(std::unique_ptr<AudioParser> parser, std::unique_ptr<local_audio_state> capture)
{
    AudioParser& self = *parser;
    capture->playerHasLetGo = true;
    self.m_ownCapture = std::move(capture);

    AudioPlayer& player = self.m_sender.player;
    disconnect(&player, nullptr, &self, nullptr);
    disconnect(&self, nullptr, &player, nullptr);
    if (self.m_device)
        self.m_device->disconnect(&player);
    if (AudioDeviceGeneric* const device = self.m_capture.device;
        device && !std::exchange(self.m_hasStopped, true))
        device->Stop();

    const std::lock_guard lock(live().mutex);
    live().parsers.erase(&self);
    ++live().lettingGo;
    // After the slot that runs the loop has returned; at the latest as the thread ends.
    parser.release()->deleteLater();
}

void AudioParser::end(std::unique_ptr<AudioParser> parser, std::unique_ptr<local_audio_state> capture)
{
    if (parser->isCaptureThread()) {
        letGo(std::move(parser), std::move(capture));
        return;
    }
    // The open, and then the loop, may be calling the host.
    HostCallGate& gate = capture->hostCalls;
    const auto letGoOfACall = [&] { return gate.letGoOfACall(); };
    if (!parser->stopCapture(letGoOfACall) || !parser->waitForThread(letGoOfACall)) {
        letGo(std::move(parser), std::move(capture));
        return;
    }
    // Before the capture that it uses.
    parser.reset();
}

bool AudioParser::waitForThread(const std::function<bool()>& letGoOfACall)
{
    while (!m_thread->wait(kCallPollMs)) {
        if (letGoOfACall())
            return false;
    }
    return true;
}

void AudioParser::startParsePacket()
{
    qInfo().nospace() << "AudioParser::startParsePacket()" << ' ' << QThread::currentThreadId() << ' '
                      << "is = " << &m_capture;
    if (!local_parse()) {
        qWarning("AudioParser:local parse failed!!");
        emit openfinished();
        emit m_reader->finished();
    }
    qInfo("AudioParser thread exit");
    emit finished();
}

bool AudioParser::local_parse()
{
    if (m_capture.input_source == AUDIO_MICPHONE)
        return openMicrophone() && capture();
    if (m_capture.input_source == AUDIO_DESKTOP)
        return openDesktopSound() && capture();
    qWarning("AudioParser: wrong input source type");
    return false;
}

bool AudioParser::openMicrophone()
{
    if (m_capture.coreAudio)
        m_device = std::make_unique<AudioDeviceWindowsCore>(m_capture.deviceIndex,
                                                            m_capture.coreAudio == kCoreAudioThroughDsp);
    else
        m_device = std::make_unique<AudioDeviceWindowsWave>(m_capture.deviceIndex);

    const bool initialized = initialize();

    // Not sooner: a host answers this signal by reading or setting the volume. A close that lets go of it
    // meanwhile is seen as the capture begins.
    if (HostCallGate& gate = m_capture.hostCalls; gate.enter()) {
        m_playerDoor->tell([](AudioPlayer& player) { emit player.micphoneReady(); });
        if (!gate.leave())
            m_capture.playerHasLetGo = true;
    }
    qInfo("micphone is ready");

    if (initialized)
        ZavAudioProcess::instance()->set_dmo_flag(m_device->isBuiltInAecUsed());
    return initialized;
}

bool AudioParser::openDesktopSound()
{
    m_device = std::make_unique<AudioWindowsCoreSndLoopBack>();
    connect(m_device.get(), &AudioDeviceGeneric::aCaptureExcept, &m_sender.player,
            &AudioPlayer::aCaptureExcept);
    return initialize();
}

bool AudioParser::initialize()
{
    const bool initialized = m_device->Initialize(m_reader.get(), false, AudioPacket::kBlockMs) == 0;
    if (!initialized)
        qWarning("AudioParser: fail to init capture");
    m_capture.device = m_device.get();
    return initialized;
}

bool AudioParser::capture()
{
    // The host closed the player when it became ready.
    if (m_capture.playerHasLetGo)
        return true;

    if (!m_device->Start(false)) {
        qWarning("AudioParser: fail to start capture");
        return false;
    }
    m_reader->startReadAudio(m_device->format());

    qInfo() << "capture:: Current Priority=" << m_thread->priority();
    m_thread->setPriority(QThread::TimeCriticalPriority);
    favourThisThread();
    qInfo() << "capture::  Current Priority=" << m_thread->priority();

    if (!beginLoop())
        return true;
    if (!m_device->Dowork(false)) {
        qWarning("AudioParser: stop working capture");
        return false;
    }
    return true;
}

void AudioParser::endCapture()
{
    if (std::exchange(m_hasEnded, true))
        return;

    // One that was let go ends on its own thread, where the loop has returned already.
    if (!m_ownCapture) {
        stopCapture([] { return false; });
        qInfo("ZavAudioMicPlayer->audioParseThread :: begin wait");
        m_thread->wait();
        qInfo("ZavAudioMicPlayer->audioParseThread :: end wait");
    }
    qInfo().nospace() << "ret is " << disconnect();

    m_capture.device = nullptr;
    if (m_device)
        m_device->Terminate();
    m_device.reset();
}

bool AudioParser::stopCapture(const std::function<bool()>& letGoOfACall)
{
    if (m_hasStopped)
        return true;
    if (!waitForOpen(letGoOfACall))
        return false;
    m_hasStopped = true;
    if (AudioDeviceGeneric* const device = m_capture.device)
        device->Stop();
    return true;
}

bool AudioParser::waitForOpen(const std::function<bool()>& letGoOfACall)
{
    const int64_t startMs = Clock::nowMs();
    // Without a device to stop, the loop that follows the open would never end.
    for (bool toldOfALongOpen = false; !m_opened.tryAcquire(1, kCallPollMs);) {
        if (letGoOfACall())
            return false;
        if (!toldOfALongOpen && Clock::nowMs() - startMs >= kLongOpenMs) {
            toldOfALongOpen = true;
            const std::string text = R"({"long time":Y})";
            qInfo().nospace() << "send_close_audio_long_time: " << text.c_str();
            MediaProtocolCallbacks::reportStatistics(true, "aClose", "", text);
        }
    }
    qInfo("wait %d ms for open auido", static_cast<int>(Clock::nowMs() - startMs));
    return true;
}

bool AudioParser::beginLoop()
{
    const std::lock_guard lock(live().mutex);
    m_isLooping = !live().isExiting;
    return m_isLooping;
}

/// Waits with the lock released: a host's slot on a capture thread may be closing a sender meanwhile, and the
/// owner of a parser may delete it. Only the devices of listed parsers are touched, under the lock.
void AudioParser::endEveryCapture(QDeadlineTimer deadline)
{
    std::unique_lock lock(live().mutex);
    live().endsAtExit = false;
    live().isExiting = true;
    for (AudioParser* parser : live().parsers) {
        if (parser->m_isLooping)
            parser->m_device->Stop();
    }
    const bool haveEnded =
        live().threadEnded.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), [] {
            return live().lettingGo == 0 &&
                   std::ranges::all_of(live().parsers, [](const AudioParser* parser) {
                       return parser->m_hasThreadEnded || parser->isCaptureThread();
                   });
        });
    if (!haveEnded)
        WorkerThread::leaveBehind("a capture");
}
