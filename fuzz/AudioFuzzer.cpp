// Whatever a peer sends passes through the jitter queue and the decoder without harm, and a good stream that
// follows it is heard.

#include "Fuzzing.h"

#include "audio/engine/receive/NetworkAudioReader.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

enum Step { kRawPacket, kPayload, kRun, kSetNumbers, kSkipNumbers, kPull, kSetDelay, kStepCount };

constexpr size_t kFrameSamples = 960;
constexpr double kGoodHz = 500; ///< Only the stream that must be heard in the end has this pitch.
constexpr double kOtherHz = 300;
constexpr double kRadiansPerHz = 2 * std::numbers::pi / kPlayoutFormat.sampleRate; ///< A sample.
constexpr double kToneAmplitude = 10000;

// Keep one run short, yet let it overflow the queue and play through the longest gap.
constexpr int kMaxPackets = 3000;
constexpr int kMaxPulls = 600;

constexpr int kRecoveryFrames = 500; ///< 10 s.
constexpr int kConvincingFrames = 5;

/// One second of a tone.
std::vector<Bytes> encodeTone(double hz, int application, int bitsPerSecond,
                              size_t frameSamples = kFrameSamples)
{
    const Handle<OpusEncoder, opus_encoder_destroy> encoder(
        opus_encoder_create(kPlayoutFormat.sampleRate, 1, application, nullptr));
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitsPerSecond));
    opus_encoder_ctl(encoder.get(), OPUS_SET_INBAND_FEC(1));
    opus_encoder_ctl(encoder.get(), OPUS_SET_PACKET_LOSS_PERC(30));

    std::vector<Bytes> payloads;
    std::vector<int16_t> frame(frameSamples);
    for (int time = 0; time < kPlayoutFormat.sampleRate;) {
        std::ranges::generate(frame, [&] { return kToneAmplitude * std::sin(kRadiansPerHz * hz * time++); });
        Bytes& payload = payloads.emplace_back(AudioPacket::kMaxPayloadBytes);
        payload.resize(
            opus_encode(encoder.get(), frame.data(), frame.size(), payload.data(), payload.size()));
    }
    return payloads;
}

bool isTheGoodTone(std::span<const int16_t> frame)
{
    std::complex<double> sum;
    for (size_t i = 0; i < frame.size(); i += 8)
        sum += std::polar(1.0, kRadiansPerHz * kGoodHz * i) * (8.0 * frame[i]);
    return std::abs(2 * std::abs(sum) / frame.size() - kToneAmplitude) < kToneAmplitude / 2;
}

uint64_t number(FuzzInput& input, int bytes)
{
    uint64_t value = 0;
    while (bytes-- > 0)
        value = value << 8 | input.byte();
    return value;
}

class Receiver {
public:
    Receiver() { require(m_reader.init_opus_audio_decode(), "a decoder can be made"); }

    void run(FuzzInput input)
    {
        while (!input.atEnd())
            takeStep(static_cast<Step>(input.byte() % kStepCount), input);
    }

    /// The good stream begins wherever the input says, so that it can collide with what went before.
    bool hearsAGoodStream(uint64_t firstCounter)
    {
        static const std::vector<Bytes> goodPayloads = encodeTone(kGoodHz, OPUS_APPLICATION_VOIP, 16000);
        m_counter = firstCounter;
        m_reader.set_delay_ms(500);

        std::array<int16_t, kFrameSamples> frame{};
        int framesInARow = 0;
        for (int i = 0; i < kRecoveryFrames && framesInARow < kConvincingFrames; ++i) {
            putPayload(goodPayloads[m_counter % goodPayloads.size()]);
            m_reader.read_audio_data(frame);
            framesInARow = isTheGoodTone(frame) ? framesInARow + 1 : 0;
        }
        return framesInARow == kConvincingFrames;
    }

private:
    void takeStep(Step step, FuzzInput& input)
    {
        switch (step) {
        case kRawPacket:
            return put(input.block());
        case kPayload:
            return putPayload(input.block());
        case kRun: {
            const int count = input.byte();
            return putRun(count, input.byte());
        }
        case kSetNumbers:
            m_counter = number(input, sizeof m_counter);
            m_transportSeq = number(input, sizeof m_transportSeq);
            return;
        case kSkipNumbers:
            m_counter += static_cast<int8_t>(input.byte());
            m_transportSeq += static_cast<int8_t>(input.byte());
            return;
        case kPull: {
            const int count = input.byte();
            return pull(count, 8 * input.byte());
        }
        default:
            return m_reader.set_delay_ms(static_cast<int16_t>(number(input, 2)));
        }
    }

    void put(std::span<const uint8_t> wire)
    {
        ++m_packets;
        // A copy of its own, so that the sanitizer sees a read past its end.
        m_reader.put_audio_packet(++m_transportSeq, Bytes(wire.begin(), wire.end()));
    }

    void putPayload(std::span<const uint8_t> payload)
    {
        AudioPacket::Buffer buffer{};
        const size_t bytes = std::min(payload.size(), AudioPacket::kMaxPayloadBytes);
        std::ranges::copy(payload.first(bytes), AudioPacket::payloadOf(buffer).begin());
        put(AudioPacket::seal(buffer, ++m_counter, bytes));
    }

    void putRun(int count, int gap)
    {
        static const std::vector<Bytes> payloads = encodeTone(kOtherHz, OPUS_APPLICATION_VOIP, 16000);
        for (; count > 0 && m_packets < kMaxPackets; --count, m_counter += gap)
            putPayload(payloads[m_counter % payloads.size()]);
    }

    void pull(int count, size_t samples)
    {
        std::vector<int16_t> out(samples);
        for (; count > 0 && m_pulls < kMaxPulls; --count, ++m_pulls)
            m_reader.read_audio_data(out);
    }

    NetworkAudioReader m_reader{[](const std::vector<unsigned>& numbers) {
        require(numbers.size() <= JitterQueue::kMaxMissingNumbers, "a retransmission list is bounded");
    }};
    uint64_t m_counter = 0;
    uint32_t m_transportSeq = 0;
    int m_packets = 0;
    int m_pulls = 0;
};

/// Short streams with losses, in each of the codec's modes and with frames shorter and longer than ours.
std::vector<Bytes> seeds()
{
    std::vector<Bytes> inputs;
    for (const int application :
         {OPUS_APPLICATION_VOIP, OPUS_APPLICATION_AUDIO, OPUS_APPLICATION_RESTRICTED_LOWDELAY}) {
        for (const size_t frameSamples : {120, 480, 960, 2880}) {
            const std::vector<Bytes> payloads = encodeTone(kOtherHz, application, 32000, frameSamples);
            Bytes& input = inputs.emplace_back(Bytes{0, 0, 0, 20});
            for (uint8_t i = 0; i < 8; ++i) {
                input.push_back(kPayload);
                appendBlock(input, payloads[i]);
                input.insert(input.end(), {kSkipNumbers, uint8_t(i % 3), uint8_t(i % 3)});
            }
            input.insert(input.end(), {kPull, 90, 60});
        }
    }
    return inputs;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint64_t goodCounter = number(input, 4);

    Receiver receiver;
    receiver.run(input);
    require(receiver.hearsAGoodStream(goodCounter), "a good stream is heard after any input");
    return 0;
}
