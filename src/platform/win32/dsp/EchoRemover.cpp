/*
 * Runs 16 kHz mono sound through WebRTC's audio processing to take the speaker's echo out of the
 * microphone's sound. The constructor turns on the high-pass filter and echo cancellation, while
 * noise suppression is left to the caller. A call of `process` feeds the speaker's chunk first, so
 * that the canceller knows the cause before it meets the echo, and then overwrites the
 * microphone's chunk with the result.
 */
#include "platform/win32/dsp/EchoRemover.h"

#include "platform/WebRtc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFullScale = 32768;
/// From here on, the canceller's filter spans about 130 ms.
constexpr int kShortestEchoMs = 20;

using FloatChunk = std::array<float, EchoRemover::kChunkFrames>;

FloatChunk toFloat(const EchoRemover::Chunk& chunk)
{
    FloatChunk result;
    std::ranges::transform(chunk, result.begin(), [](int16_t sample) { return sample / kFullScale; });
    return result;
}

int16_t toSample(float value)
{
    // The clamp is for the upper end: 1.0 becomes 32768, one more than an int16_t holds, and ends
    // as 32767.
    return int16_t(std::clamp<long>(std::lrint(value * kFullScale), INT16_MIN, INT16_MAX));
}

webrtc::AudioProcessing* createProcessing()
{
    // The streams come in step. Left to search for the delay itself, the canceller does worse.
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    return webrtc::AudioProcessing::Create(config);
}

} // namespace

EchoRemover::EchoRemover()
    : m_processing(createProcessing())
{
    m_processing->high_pass_filter()->Enable(true);
    m_processing->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
    m_processing->echo_cancellation()->Enable(true);
}

EchoRemover::~EchoRemover() = default;

void EchoRemover::suppressNoise(bool isOn)
{
    m_processing->noise_suppression()->Enable(isOn);
}

void EchoRemover::reset()
{
    m_processing->Initialize();
}

void EchoRemover::process(Chunk& microphone, const Chunk& speaker)
{
    const webrtc::StreamConfig format(kFormat.sampleRate, kFormat.channels);
    FloatChunk samples = toFloat(speaker);
    float* const channels[] = {samples.data()};
    m_processing->ProcessReverseStream(channels, format, format, channels);

    samples = toFloat(microphone);
    // WebRTC wants the delay before each `ProcessStream` while echo cancellation is on, and fails
    // the call without it.
    m_processing->set_stream_delay_ms(kShortestEchoMs);
    m_processing->ProcessStream(channels, format, format, channels);
    std::ranges::transform(samples, microphone.begin(), toSample);
}
