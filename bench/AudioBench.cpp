/*
 * Measures the processor time of the audio engine's send chain and mixer against the same work
 * done with bare WebRTC, Opus and Speex calls, and the load of open devices against threads that
 * merely wake up. The send and mix functions build their state first, then hand a step to
 * cpuPerChunk, which calls it with a rising chunk index; in the mixes, an even and an odd index
 * share one packet. benchAudio prepares the voice and the packets once, so engine and baseline
 * work on the same input. Device load comes from background threads and is therefore measured over
 * elapsed time.
 */
#include "Benchmarks.h"
#include "Measure.h"

#include "ZavMediaProtocol.h"
#include "audio/devices/core/AudioDeviceCoreSpeaker.h"
#include "audio/devices/core/AudioDeviceWindowsCore.h"
#include "audio/devices/wave/AudioDeviceWaveSpeaker.h"
#include "audio/devices/wave/AudioDeviceWindowsWave.h"
#include "audio/engine/base/BasicAudioPlayer.h"
#include "audio/engine/mix/ZavAudioMixer.h"
#include "audio/engine/send/AudioReader.h"
#include "platform/WebRtc.h"
#include "support/AudioWire.h"
#include "support/Participants.h"

#include <speex/speex_resampler.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <thread>

namespace {

// The engine's cost may be at most this multiple of the baseline's, so 1.2 allows a fifth more.
constexpr double kLimit = 1.2;
// The label of the mix row in benchAudio spells this number out, so the two have to change
// together.
constexpr int kPlayers = 31;
constexpr const char* kWords =
    "Light travels much faster than sound, which is why we see the lightning first.";

using Resampler = Handle<SpeexResamplerState, speex_resampler_destroy>;

Resampler makeDownsampler()
{
    return Resampler(
        speex_resampler_init(1, kPlayoutFormat.sampleRate, kVoiceFormat.sampleRate, 10, nullptr));
}

// The resampler keeps filter history between calls, so one instance has to see the consecutive
// chunks of a single stream. Both counts go in as capacities and come back as the samples read and
// written.
void downsample(const Resampler& resampler, const int16_t* in, int16_t* out)
{
    spx_uint32_t inCount = kPlayoutFormat.chunkSamples();
    spx_uint32_t outCount = kVoiceFormat.chunkSamples();
    speex_resampler_process_int(resampler.get(), 0, in, &inCount, out, &outCount);
}

/// Milliseconds of processor time for one chunk, as fast as the machine goes.
double cpuPerChunk(const std::function<void(size_t chunk)>& step)
{
    // A fixed amount of work, not a fixed time: the default window of 4 s gives 4000 / 4 = 1000
    // chunks.
    const size_t chunks = effort.window / 4ms;
    const double before = cpuMs();
    for (size_t chunk = 0; chunk < chunks; ++chunk)
        step(chunk);
    return (cpuMs() - before) / chunks;
}

// Plays the sound as a loop of whole chunks and leaves out a remainder at its end. With 10 whole
// chunks, index 23 gives chunk 3. The sound must hold at least one chunk, or the modulus divides
// by zero.
std::span<const int16_t> chunkOf(const Samples& sound, size_t index)
{
    constexpr size_t kSamples = kPlayoutFormat.chunkSamples();
    return std::span(sound).subspan(index % (sound.size() / kSamples) * kSamples, kSamples);
}

double engineSendChain(const Samples& voice)
{
    // The player, the classroom, the sender and the capture state are declared before the chain,
    // so they are destroyed after it.
    const AudioPlayerPtr<AudioPlayer> player(CreateAudioPlayer(AUDIO_MICPHONE));
    const std::atomic<int> classroom = kClassroom;
    SenderState sender{*player, classroom};
    local_audio_state capture{.input_source = AUDIO_MICPHONE};
    AudioReader chain(sender, capture);
    chain.startReadAudio(kPlayoutFormat);
    return cpuPerChunk([&](size_t chunk) { chain.on_record_data(chunkOf(voice, chunk), 10, 0); });
}

double baselineSendChain(const Samples& voice)
{
    webrtc::Config config;
    config.Set(new webrtc::ExtendedFilter(true));
    config.Set(new webrtc::DelayAgnostic(true));
    const std::unique_ptr<webrtc::AudioProcessing> cleaner(webrtc::AudioProcessing::Create(config));
    cleaner->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kLowSuppression);
    cleaner->echo_cancellation()->Enable(true);
    cleaner->noise_suppression()->set_level(webrtc::NoiseSuppression::kVeryHigh);
    cleaner->noise_suppression()->Enable(true);
    cleaner->voice_detection()->set_likelihood(webrtc::VoiceDetection::kHighLikelihood);
    cleaner->voice_detection()->Enable(true);

    const Handle<OpusEncoder, opus_encoder_destroy> encoder(
        opus_encoder_create(kVoiceFormat.sampleRate, 1, OPUS_APPLICATION_VOIP, nullptr));
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(16000));
    opus_encoder_ctl(encoder.get(), OPUS_SET_INBAND_FEC(1));
    opus_encoder_ctl(encoder.get(), OPUS_SET_PACKET_LOSS_PERC(30));

    const Resampler resampler = makeDownsampler();
    webrtc::AudioFrame frame;
    frame.sample_rate_hz_ = kVoiceFormat.sampleRate;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = kVoiceFormat.chunkSamples();
    std::array<int16_t, kWireBlockSamples> block{};
    std::array<uint8_t, 255> packet{};
    bool hasVoice = false;

    return cpuPerChunk([&](size_t chunk) {
        downsample(resampler, chunkOf(voice, chunk).data(), frame.data_);
        // While echo cancellation is on, WebRTC wants the delay set again before each
        // ProcessStream, which otherwise returns an error.
        cleaner->set_stream_delay_ms(10);
        cleaner->ProcessStream(&frame);
        // Gathered over both halves of a block, so voice in either half is enough to have the
        // whole block encoded.
        hasVoice |= cleaner->voice_detection()->stream_has_voice();
        std::copy_n(frame.data_, kVoiceFormat.chunkSamples(),
                    &block[chunk % 2 * kVoiceFormat.chunkSamples()]);
        // Chunk 0 fills the first half and chunk 1 the second, so encoding waits for the odd
        // chunks. The order of the conditions matters: the flag is cleared only when a block is
        // full. A block without voice costs no encoding.
        if (chunk % 2 == 1 && std::exchange(hasVoice, false) &&
            opus_encode(encoder.get(), block.data(), block.size(), packet.data(), packet.size()) <= 0)
            qFatal("bench: a block does not encode");
    });
}

double engineMix(const std::vector<WirePacket>& packets)
{
    std::vector<AudioPlayerPtr<AudioPlayer>> players;
    for (int user = 0; user < kPlayers; ++user) {
        AudioPlayer& player = *players.emplace_back(CreateAudioPlayer(AUDIO_REMOTE_WEBCAM));
        player.setClassRoomID(kClassroom);
        player.setRemoteUserID(user);
        player.open_audio({});
    }

    size_t fed = 0;
    const auto feed = [&] {
        // The counter has moved on by the time it is passed below, so the third argument starts at
        // 1. A run takes 25 packets up front and one for every second chunk, by default 25 + 500 =
        // 525, and at() throws if there are fewer.
        const WirePacket& packet = packets.at(fed++);
        for (int user = 0; user < kPlayers; ++user)
            ZavMediaProtocol::feedWebcamAudio(kClassroom, user, fed,
                                              reinterpret_cast<const char*>(packet.data()), packet.size());
    };
    // With the jitter queues full from the start, every mix decodes.
    while (fed < 25)
        feed();

    MixFrame frame{};
    return cpuPerChunk([&](size_t chunk) {
        // A packet holds two chunks of sound, so feeding before every second mix supplies as much
        // as is mixed.
        if (chunk % 2 == 0)
            feed();
        ZavAudioMixer::instance()->mix(frame);
    });
}

double baselineMix(const std::vector<WirePacket>& packets)
{
    constexpr size_t kHeaderBytes = 9;
    struct Participant {
        // One decoder each, because Opus carries state from packet to packet, even though all of
        // them get the same payload here.
        Handle<OpusDecoder, opus_decoder_destroy> decoder{
            opus_decoder_create(kPlayoutFormat.sampleRate, 1, nullptr)};
        std::array<int16_t, 2 * PlayoutChunk().size()> block{};
    };
    std::vector<Participant> participants(kPlayers);
    const Resampler resampler = makeDownsampler();
    MixFrame frame{};

    return cpuPerChunk([&](size_t chunk) {
        const std::span payload = std::span(packets.at(chunk / 2)).subspan(kHeaderBytes);
        // 31 players at 32767 add up to 1,015,777, far beyond 16 bits, so the sums are int and are
        // saturated only after the last player.
        std::array<int, PlayoutChunk().size()> sums{};
        for (auto& [decoder, block] : participants) {
            // An even chunk decodes a packet into both halves of the block; the odd chunk after it
            // just reads the second half.
            if (chunk % 2 == 0 && opus_decode(decoder.get(), payload.data(), payload.size(), block.data(),
                                              block.size(), 0) <= 0)
                qFatal("bench: a packet does not decode");
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += block[chunk % 2 * sums.size() + i];
        }
        std::ranges::transform(sums, frame.playout.begin(), saturate<int>);
        downsample(resampler, frame.playout.data(), frame.farEnd.data());
    });
}

// The sleep follows the step, so the period is kChunkMs plus the step's own time. Destroying the
// returned thread requests the stop and joins, which can take one more step and sleep.
std::jthread everyChunk(std::function<void()> step)
{
    return std::jthread([step = std::move(step)](const std::stop_token& stop) {
        for (; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds(kChunkMs)))
            step();
    });
}

/// Percent of one core for a speaker that is kept full and a microphone whose sound is thrown away.
double openDevices(AudioSpeakerDevicGeneric&& speaker, AudioDeviceGeneric&& microphone)
{
    // Declared before the threads, so the sink outlives the capture that delivers to it.
    struct Discard final : CaptureSink {
        void on_record_data(std::span<const int16_t>, int, int64_t) override {}
    } sink;
    if (speaker.openPlayer(0) != 0 || speaker.startPlayer() != 0 ||
        microphone.Initialize(&sink, false, 20) != 0 || !microphone.Start(false))
        qFatal("bench: a device does not open");

    const std::jthread capture([&microphone] { microphone.Dowork(false); });
    const std::jthread playout = everyChunk([&speaker] {
        for (int room = speaker.idleChunkCount(); room > 0; --room)
            speaker.writePlayoutChunk({});
    });
    // cpuPerSecond gives milliseconds per second, and 1000 of them are a full core: 25 ms a second
    // are 2.5 %.
    const double percent = cpuPerSecond() / 10;
    // The capture thread takes no stop token, so its join at the end of the scope waits for Dowork
    // to return. Stop therefore has to come before that.
    microphone.Stop();
    microphone.Terminate();
    return percent;
}

/// What merely waking up costs on this machine, for the playout, the capture and the sound server's client.
double threeIdleThreads()
{
    // The threads run until the return value has been worked out, and are then stopped and joined.
    const std::jthread threads[] = {everyChunk([] {}), everyChunk([] {}), everyChunk([] {})};
    return cpuPerSecond() / 10;
}

} // namespace

void benchAudio()
{
    // Stands in for the network: the callback drops what it is given and reports 0.
    ZavMediaProtocol::setSendWebcamAudioCallback([](int, const char*, unsigned) { return 0; });
    const Samples voice = speech(kWords, kPlayoutFormat.sampleRate);
    compare(
        "the microphone's send chain", "chunk", [&voice] { return engineSendChain(voice); },
        [&voice] { return baselineSendChain(voice); }, kLimit);

    // The sentence is repeated because engineMix takes its packets in order and does not wrap
    // round.
    const auto packets = encodeForWire(speech(QString(kWords).repeated(4), kWireSampleRate));
    const auto mix = medians({[&] { return engineMix(packets); }, [&] { return baselineMix(packets); }});
    printComparison("a mix of 31 players", "chunk", mix[0], mix[1], kLimit);
    printRow("the same, of its 10 ms", {}, {}, mix[0], 2, "ms");

    // The results keep this order: 0 is wave, 1 is Core Audio and 2 is the floor shown in the
    // baseline column of both rows.
    const auto percent = medians({
        [] { return openDevices(AudioDeviceWaveSpeaker(0), AudioDeviceWindowsWave(0)); },
        [] { return openDevices(AudioDeviceCoreSpeaker(), AudioDeviceWindowsCore(0, false)); },
        threeIdleThreads,
    });
    const QString floor = QString::asprintf("one core; waking up alone takes %.2f %%", percent[2]);
    printRow("an open speaker and microphone, wave", {}, floor, percent[0], 3, "%");
    printRow("the same, Core Audio", {}, floor, percent[1], 3, "%");
}
