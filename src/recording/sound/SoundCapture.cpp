#include "recording/sound/SoundCapture.h"

#include "audio/devices/AudioSelfCapture.h"
#include "audio/devices/core/AudioWindowsCoreSndLoopBack.h"
#include "audio/engine/mix/ZavAudioProcess.h"

#include <QDebug>

namespace {

constexpr int kFrameMs = 20;

std::unique_ptr<AudioDeviceGeneric> makeDevice()
{
    ZavAudioProcess& process = *ZavAudioProcess::instance();
    if (!process.selfCaptureFlag())
        return std::make_unique<AudioWindowsCoreSndLoopBack>();

    qInfo("use audio self capture");
    return std::make_unique<AudioSelfCapture>(process);
}

bool failedToCall(const char* operation)
{
    qWarning("audio record :fail to call %s", operation);
    return false;
}

} // namespace

SoundCapture::SoundCapture()
    : m_device(makeDevice())
{
}

SoundCapture::~SoundCapture()
{
    qInfo("begin to stop capture in pcm recording");
    m_device->Stop();
    m_device->Terminate();
    qInfo("end to stop capture in pcm recording");
}

bool SoundCapture::start(int recordRate)
{
    if (m_device->Initialize(nullptr, true, kFrameMs) != 0)
        return failedToCall("Initialize");
    if (!m_device->Start(true))
        return failedToCall("Start");
    if (!m_device->Dowork(true))
        return failedToCall("Dowork");

    m_resampler.emplace(m_device->format(), recordRate);
    m_captured.resize(m_device->format().chunkSamples());
    return true;
}

std::optional<SoundChunk> SoundCapture::read()
{
    while (m_device->queuedCount() > 0) {
        int64_t timestampUs = 0;
        m_device->readData(m_captured, &timestampUs, 0);
        if (auto chunk = m_resampler->resample(m_captured, timestampUs))
            return chunk;
        qWarning("ZavAudioPcmRecorder:fail to call resample output 1");
    }
    return std::nullopt;
}
