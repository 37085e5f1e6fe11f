#include "recording/sound/SoundCapture.h"

#include "audio/devices/AudioSelfCapture.h"
#include "audio/devices/core/AudioWindowsCoreSndLoopBack.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "core/Clock.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace {

constexpr int kFrameMs = 20;

/// A server that has gone takes a few hundred milliseconds to start again at the least. The waits double up
/// to the longest, since each attempt logs a few lines.
constexpr auto kFirstReopenWait = std::chrono::milliseconds(250);
constexpr auto kLongestReopenWait = std::chrono::seconds(2);

std::function<std::unique_ptr<AudioDeviceGeneric>()> systemSoundMaker()
{
    if (ZavAudioProcess::instance()->selfCaptureFlag())
        return {};
    return [] { return std::make_unique<AudioWindowsCoreSndLoopBack>(); };
}

std::unique_ptr<AudioDeviceGeneric>
makeDevice(const std::function<std::unique_ptr<AudioDeviceGeneric>()>& make)
{
    if (make)
        return make();
    qInfo("use audio self capture");
    return std::make_unique<AudioSelfCapture>(*ZavAudioProcess::instance());
}

bool failedToCall(const char* operation)
{
    qWarning("audio record :fail to call %s", operation);
    return false;
}

void close(AudioDeviceGeneric& device)
{
    device.Stop();
    device.Terminate();
}

} // namespace

SoundCapture::SoundCapture()
    : m_makeDevice(systemSoundMaker())
    , m_device(makeDevice(m_makeDevice))
{
}

SoundCapture::~SoundCapture()
{
    qInfo("begin to stop capture in pcm recording");
    close(*m_device);
    qInfo("end to stop capture in pcm recording");
}

bool SoundCapture::start(int recordRate)
{
    m_recordRate = recordRate;
    return open(*m_device, recordRate);
}

bool SoundCapture::open(AudioDeviceGeneric& device, int recordRate)
{
    if (device.Initialize(nullptr, true, kFrameMs) != 0)
        return failedToCall("Initialize");
    if (!device.Start(true))
        return failedToCall("Start");
    if (!device.Dowork(true))
        return failedToCall("Dowork");

    m_resampler.emplace(device.format(), recordRate);
    m_captured.resize(device.format().chunkSamples());
    return true;
}

std::optional<SoundChunk> SoundCapture::read()
{
    std::optional<SoundChunk> chunk = m_afterGap ? std::exchange(m_afterGap, std::nullopt) : readCaptured();
    if (chunk)
        return inTurn(std::move(*chunk));

    if (m_makeDevice && !m_isLost && m_device->hasLoopEnded()) {
        qWarning("the system's sound is lost, and is to be captured again");
        // A device counts only the time that it captured, and the recording's time line follows it; from
        // here on, that line and the clock run side by side.
        if (m_nextTimestampUs != 0)
            m_offsetUs = m_nextTimestampUs - Clock::nowUs();
        m_isLost = true;
        m_reopenWait = kFirstReopenWait;
        m_nextAttempt = std::chrono::steady_clock::now() + m_reopenWait;
    }
    if (m_isLost && std::chrono::steady_clock::now() >= m_nextAttempt)
        openAgain();
    return std::nullopt;
}

std::optional<SoundChunk> SoundCapture::readCaptured()
{
    while (m_device->queuedCount() > 0) {
        int64_t timestampUs = 0;
        m_device->readData(m_captured, &timestampUs, 0);
        if (auto chunk = m_resampler->resample(m_captured, timestampUs + m_offsetUs))
            return chunk;
        qWarning("ZavAudioPcmRecorder:fail to call resample output 1");
    }
    return std::nullopt;
}

SoundChunk SoundCapture::inTurn(SoundChunk chunk)
{
    // A player would close the gap, and put all that follows out of step with the pictures.
    if (std::exchange(m_followsAGap, false) && chunk.timestampUs - m_nextTimestampUs >= kChunkUs) {
        SoundChunk silence{std::vector<int16_t>(chunk.samples.size()), m_nextTimestampUs};
        m_afterGap = std::move(chunk);
        m_followsAGap = true;
        chunk = std::move(silence);
    }
    m_nextTimestampUs = chunk.timestampUs + kChunkUs;
    return chunk;
}

void SoundCapture::openAgain()
{
    m_reopenWait = std::min<std::chrono::steady_clock::duration>(m_reopenWait * 2, kLongestReopenWait);
    m_nextAttempt = std::chrono::steady_clock::now() + m_reopenWait;
    std::unique_ptr<AudioDeviceGeneric> device = m_makeDevice();
    if (!open(*device, m_recordRate)) {
        close(*device);
        return;
    }
    // Its first sound is no recording's first: the device that went had that.
    close(*m_device);
    m_device = std::move(device);
    m_isLost = false;
    m_followsAGap = true;
    qInfo("the system's sound is captured again");
}
