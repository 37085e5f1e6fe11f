#include "audio/engine/ownplayout/NetworkAudioPlayout.h"

#include "audio/devices/SoundFormat.h"
#include "audio/devices/core/CMMNotificationClient.h"
#include "audio/engine/ownplayout/PlayoutHandOver.h"
#include "audio/engine/ownplayout/QtAudioHome.h"
#include "audio/engine/ownplayout/StandInOutput.h"
#include "core/Clock.h"

#include <QDebug>
#include <QScopeGuard>
#include <QThread>

#include <atomic>

namespace {

constexpr int kPullIntervalMs = 40;

/// How often a stopped output is opened again; a sound server that restarts tells nothing. Often enough that
/// a voice is back soon after its server, since an attempt that fails costs little.
constexpr int64_t kReviveIntervalMs = 250;

/// Qt's sound system tries once to connect again, 3 s after its server went away, and never after. An output
/// that has been out for longer, while the engine's own sound layer has a speaker, will not play again.
constexpr int64_t kQtReconnectMs = 4000;

/// Once Qt's sound system has given up, it stays so for the rest of the process.
std::atomic<bool> qtHasGivenUp = false;

QAudioFormat outputFormat()
{
    QAudioFormat format;
    format.setSampleRate(kPlayoutFormat.sampleRate);
    format.setChannelCount(kPlayoutFormat.channels);
    format.setSampleSize(8 * SoundFormat::kBytesPerSample);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

/// Nothing when the default speaker refuses the format.
std::optional<QAudioDeviceInfo> usableDefaultSpeaker()
{
    const QAudioDeviceInfo speaker = QAudioDeviceInfo::defaultOutputDevice();
    qInfo().nospace() << "NetworkAudioReader supported sample rates = " << speaker.supportedSampleRates()
                      << Qt::endl;
    qInfo().nospace() << "supported channel count = " << speaker.supportedChannelCounts() << Qt::endl;
    qInfo().nospace() << "supported byte order = " << speaker.supportedByteOrders() << Qt::endl;
    qInfo().nospace() << "supported sample size " << speaker.supportedSampleSizes() << Qt::endl;
    qInfo().nospace() << "supported sample type = " << speaker.supportedSampleTypes() << Qt::endl;
    if (speaker.isFormatSupported(outputFormat()))
        return speaker;

    qWarning(
        "NetworkAudioReaderv: neraestFormat still not supported, pls check the related audio libraries.");
    return std::nullopt;
}

} // namespace

NetworkAudioPlayout::NetworkAudioPlayout(std::shared_ptr<PlayoutHandOver> handOver)
    : Worker("NetworkAudioPlayout", &QtAudioHome::neighbour())
    , m_handOver(std::move(handOver))
{
    m_pullTimer.setTimerType(Qt::PreciseTimer);
    adopt(m_pullTimer);
    connect(&m_pullTimer, &QTimer::timeout, this, &NetworkAudioPlayout::pullTimerExpired);
    // A thread that is halted at exit leaves its workers as they are, and Qt's sound system, which goes soon
    // after, tears down its connection without its lock: the output must not be streaming then.
    connect(thread(), &QThread::finished, this, &NetworkAudioPlayout::closeOutput, Qt::DirectConnection);
}

NetworkAudioPlayout::~NetworkAudioPlayout()
{
    qInfo("NetworkAudioReader::~NetworkAudioReader()");
}

void NetworkAudioPlayout::quit()
{
    closeOutput();
    qInfo() << "remote AudioReader exit" << QThread::currentThreadId();
    Worker::quit();
}

void NetworkAudioPlayout::startReadAudio()
{
    qInfo() << "NetworkAudioReader::startReadAudio in thread" << QThread::currentThreadId();
    if (!isStopping())
        init_audio_output();
}

void NetworkAudioPlayout::init_audio_output()
{
    m_notifications = std::make_unique<CMMNotificationClient>();
    m_seenOutChangeCount = m_notifications->getOutChangeCount();

    if (QAudioDeviceInfo::defaultOutputDevice().isNull() && StandInOutput::hasSpeaker())
        qtHasGivenUp = true;
    if (qtHasGivenUp) {
        if (openStandIn())
            qInfo().noquote() << "audio default out device is" << m_deviceName;
        m_pullTimer.start(kPullIntervalMs);
        return;
    }
    const auto speaker = usableDefaultSpeaker();
    // The player may have gone while the speaker was asked about, and often its sound server goes next. Qt's
    // sound system aborts the process as it lets go of a server that went while one of its streams was being
    // made, so no output is begun for nobody.
    if (!speaker || isStopping())
        return;
    qInfo().noquote() << "audio default out device is" << speaker->deviceName();
    openOutput(*speaker);
    m_pullTimer.start(kPullIntervalMs);
    qInfo().nospace() << "period size: " << m_output->periodSize() << ' '
                      << "audiooutput bytes free: " << m_output->bytesFree();
}

void NetworkAudioPlayout::openOutput(const QAudioDeviceInfo& speaker)
{
    releaseQtOutput();
    m_deviceName = speaker.deviceName();
    m_output = std::make_unique<QAudioOutput>(speaker, outputFormat());
    m_output->setBufferSize(kOutputBufferMs / kChunkMs * kPlayoutFormat.chunkBytes());
    m_sink = m_output->start();
}

bool NetworkAudioPlayout::openStandIn()
{
    releaseQtOutput();
    m_standIn = StandInOutput::open();
    if (m_standIn)
        m_deviceName = m_standIn->speakerName();
    return m_standIn != nullptr;
}

void NetworkAudioPlayout::releaseQtOutput()
{
    m_sink = nullptr;
    if (m_output) {
        m_output.reset();
        QtAudioHome::noteOutputClosed();
    }
}

/// Qt's output for PulseAudio runs an event loop of its own in its destructor, so the timer goes first: a
/// tick must never find the output half gone.
void NetworkAudioPlayout::closeOutput()
{
    m_pullTimer.stop();
    releaseQtOutput();
    m_standIn.reset();
}

void NetworkAudioPlayout::pullTimerExpired()
{
    // Qt's output runs an event loop of its own as it goes, in which the next tick may come.
    if (std::exchange(m_isTicking, true))
        return;
    const auto ticked = qScopeGuard([this] { m_isTicking = false; });
    if (followDefaultSpeaker()) {
        writePeriods();
    } else {
        closeOutput();
        qInfo() << "NetworkAudioReader pPlayer->threadsDone.release();" << QThread::currentThreadId();
    }
}

/// False when the new default speaker can't be used.
bool NetworkAudioPlayout::followDefaultSpeaker()
{
    const int count = m_notifications->getOutChangeCount();
    if (std::exchange(m_seenOutChangeCount, count) == count)
        return true;
    qInfo().nospace() << "begin to change audio default out devices, adevice_out_change_count = " << count;
    if (qtHasGivenUp) {
        followWithStandIn();
        return true;
    }
    const auto speaker = usableDefaultSpeaker();
    if (!speaker)
        return false;
    if (speaker->deviceName() == m_deviceName) {
        qInfo("The audio devices has changed");
    } else {
        openOutput(*speaker);
        qInfo().noquote().nospace() << "change to new audio out device, name is " << m_deviceName;
    }
    return true;
}

void NetworkAudioPlayout::followWithStandIn()
{
    const QString speaker = StandInOutput::defaultSpeakerName();
    if (speaker.isEmpty() || (m_standIn && speaker == m_standIn->speakerName())) {
        qInfo("The audio devices has changed");
    } else if (openStandIn()) {
        qInfo().noquote().nospace() << "change to new audio out device, name is " << m_deviceName;
    }
}

void NetworkAudioPlayout::writePeriods()
{
    if (m_standIn && !m_standIn->isLost()) {
        m_isInOutage = false;
        m_standIn->writeFrom(*m_handOver);
    } else if (m_standIn || !writeToQt()) {
        if (!std::exchange(m_isInOutage, true)) {
            qInfo() << (m_output ? m_output->error() : QAudio::OpenError);
            m_outageBeganMs = Clock::nowMs();
            m_handOver->noteOutputLost();
        }
        reviveOutput();
    }
}

/// False when Qt's output does not play.
bool NetworkAudioPlayout::writeToQt()
{
    const int periodBytes = m_output ? m_output->periodSize() : 0;
    if (!m_sink || periodBytes <= 0 || m_output->state() == QAudio::StoppedState)
        return false;
    m_isInOutage = false;
    m_period.resize(periodBytes / sizeof(int16_t));
    // Qt's output for PulseAudio leaves its sound system locked for good after a write that fails, as one
    // does once the server has gone and Qt has not yet heard of it. A stream that has gone has no room, so
    // asking just before each write all but rules that out.
    bool hasTaken = false;
    while (m_output->bytesFree() >= periodBytes) {
        const auto samples = std::span(m_period).first(m_handOver->take(m_period, Clock::nowMs()));
        hasTaken = true;
        if (samples.empty())
            break;
        m_sink->write(reinterpret_cast<const char*>(samples.data()), samples.size_bytes());
    }
    // An output that has no room may have gone, and what it holds is then not played.
    if (hasTaken) {
        const int held = std::max(0, m_output->bufferSize() - m_output->bytesFree());
        m_handOver->noteHeldByOutput(held / sizeof(int16_t), Clock::nowMs());
    }
    return true;
}

/// Quietly, since an outage may last long: it was logged as it began.
void NetworkAudioPlayout::reviveOutput()
{
    const int64_t nowMs = Clock::nowMs();
    if (nowMs - m_lastReviveMs < kReviveIntervalMs)
        return;
    m_lastReviveMs = nowMs;
    // Qt's sound system still offers the speakers it knew when it gave up, and outputs on them fail.
    if (StandInOutput::hasSpeaker() && nowMs - m_outageBeganMs >= kQtReconnectMs)
        qtHasGivenUp = true;
    if (qtHasGivenUp) {
        if (StandInOutput::hasSpeaker())
            openStandIn();
        return;
    }
    const QAudioDeviceInfo speaker = QAudioDeviceInfo::defaultOutputDevice();
    if (!speaker.isNull() && speaker.isFormatSupported(outputFormat()))
        openOutput(speaker);
}
