#include "audio/engine/send/VoiceProcessor.h"

#include "platform/WebRtc.h"

#include <QDebug>

#include <webrtc/modules/interface/module_common_types.h>

using webrtc::AudioProcessing;

namespace {

constexpr size_t kChunkSamples = kVoiceFormat.chunkSamples();
constexpr float kHighPassHz = 100;
constexpr int kGainTargetDbfs = 9;
constexpr int kGainCompressionDb = 20;
constexpr int kMaxMicLevel = 255;

bool allSucceeded(std::initializer_list<int> results)
{
    return std::ranges::all_of(results, [](int result) { return result == AudioProcessing::kNoError; });
}

std::unique_ptr<AudioProcessing> createLibrary()
{
    // The reported delays are estimates, and a room adds its own.
    webrtc::Config config;
    config.Set(new webrtc::ExtendedFilter(true));
    config.Set(new webrtc::DelayAgnostic(true));
    config.Set(new webrtc::ExperimentalAgc(false));
    return std::unique_ptr<AudioProcessing>(AudioProcessing::Create(config));
}

/// The gain control stays off: the host sets the microphone's volume.
bool configureGainControl(webrtc::GainControl& gain)
{
    return allSucceeded({gain.set_mode(webrtc::GainControl::kAdaptiveDigital),
                         gain.set_analog_level_limits(0, kMaxMicLevel),
                         gain.set_target_level_dbfs(kGainTargetDbfs),
                         gain.set_compression_gain_db(kGainCompressionDb), gain.enable_limiter(true)});
}

webrtc::EchoCancellation::SuppressionLevel suppressionFor(VoiceProcessor::Profile profile)
{
    if (profile == VoiceProcessor::Profile::DesktopSound) {
        qInfo("echo_config.nlpMode = kAecNlpAggressive;");
        return webrtc::EchoCancellation::kHighSuppression;
    }
    qInfo().nospace() << "echo_config.nlpMode = " << 0;
    return webrtc::EchoCancellation::kLowSuppression;
}

void load(webrtc::AudioFrame& frame, std::span<const int16_t> chunk)
{
    frame.sample_rate_hz_ = kVoiceFormat.sampleRate;
    frame.num_channels_ = kVoiceFormat.channels;
    frame.samples_per_channel_ = chunk.size();
    std::ranges::copy(chunk, frame.data_);
}

} // namespace

/// One for each thread. They are too large to clear on the stack every 10 ms.
struct VoiceProcessor::Frames {
    webrtc::AudioFrame nearEnd;
    webrtc::AudioFrame farEnd;
};

VoiceProcessor::VoiceProcessor()
    : m_frames(std::make_unique<Frames>())
{
}

VoiceProcessor::~VoiceProcessor() = default;

bool VoiceProcessor::init_audio_process(Profile profile)
{
    m_cancelsEcho = profile != Profile::MicrophoneWithoutCanceller;
    m_detectsVoice = profile != Profile::DesktopSound;
    for (BiquadState& state : m_highPass)
        BiquadHighPassInit(state, kHighPassHz, kVoiceFormat.sampleRate);

    m_library = createLibrary();
    const webrtc::StreamConfig stream(kVoiceFormat.sampleRate, kVoiceFormat.channels);
    return m_library && configureGainControl(*m_library->gain_control()) &&
           allSucceeded({
               m_library->Initialize({{stream, stream, stream, stream}}),
               m_library->echo_cancellation()->set_suppression_level(suppressionFor(profile)),
               m_library->echo_cancellation()->Enable(m_cancelsEcho),
               m_library->noise_suppression()->set_level(webrtc::NoiseSuppression::kVeryHigh),
               m_library->noise_suppression()->Enable(profile != Profile::DesktopSound),
               m_library->voice_detection()->set_likelihood(webrtc::VoiceDetection::kHighLikelihood),
               m_library->voice_detection()->Enable(m_detectsVoice),
           });
}

bool VoiceProcessor::process_audio_frame(std::span<int16_t, VoiceChunk().size()> chunk, int captureDelayMs)
{
    load(m_frames->nearEnd, chunk);
    m_library->set_stream_delay_ms(captureDelayMs + m_renderDelayMs);
    const bool processed = m_library->ProcessStream(&m_frames->nearEnd) == AudioProcessing::kNoError;
    if (processed)
        std::copy_n(m_frames->nearEnd.data_, chunk.size(), chunk.begin());

    const bool hasVoice = !m_detectsVoice || m_library->voice_detection()->stream_has_voice();
    m_chunksWithoutVoice = hasVoice ? 0 : std::min(m_chunksWithoutVoice + 1, kChunksPerVerdict);
    return processed;
}

int VoiceProcessor::add_far_end_audio(std::span<const int16_t> samples, int renderDelayMs)
{
    m_renderDelayMs = renderDelayMs;
    if (!m_cancelsEcho)
        return -1;
    if (samples.empty() || samples.size() % kChunkSamples != 0) {
        qInfo("samples is %zu and nsx_samples is %zu\n", samples.size(), kChunkSamples);
        return -1;
    }
    for (; !samples.empty(); samples = samples.subspan(kChunkSamples)) {
        load(m_frames->farEnd, samples.first(kChunkSamples));
        if (m_library->AnalyzeReverseStream(&m_frames->farEnd) != AudioProcessing::kNoError) {
            qWarning("fail to call WebRtcAec_BufferFarend");
            return -1;
        }
    }
    return 0;
}
