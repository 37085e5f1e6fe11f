// Whatever a peer sends passes through the jitter queue and the decoder without harm, costs the listener no
// more than what it carries, and a good stream that follows it is heard.

#include "Fuzzing.h"

#include "audio/engine/receive/NetworkAudioReader.h"
#include "core/LogThrottle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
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

/// The host numbers a sender's packets in the order it takes them in, and a jump stands for those that it
/// lost or that went elsewhere. Small enough that whatever an input does, its numbers stay within half the
/// range of a transport number, where their order is plain.
constexpr uint32_t kMostTransportJump = 1 << 16;

constexpr int kRecoveryFrames = 500; ///< 10 s.
constexpr int kConvincingFrames = 5;

// What one input may cost. A packet is put and may be decoded once, a frame is decoded or concealed; these
// are several times what the sanitizers make them cost, so that only a fault trips them.
constexpr double kBaseCpuSeconds = 0.05;
constexpr double kCpuSecondsPerPacket = 20e-6;
constexpr double kCpuSecondsPerFrame = 200e-6;
constexpr size_t kBaseHeapBytes = 256 << 10; ///< A decoder and the buffers of one pull.
constexpr size_t kHeapBytesPerPacket = 512;  ///< A queued packet, and the copy that the fuzzer hands in.
/// What the host may be asked to send again on a peer's behalf: a list's worth up front, then a couple of
/// packets for each one that came.
constexpr size_t kMostResendIdsUpFront = JitterQueue::kMaxMissingNumbers;
constexpr size_t kMostResendIdsPerPacket = 2;
/// Each kind of line that a peer can cause is logged once a second at most.
constexpr uint64_t kPeerLineKinds = 2;
/// What setting the delay logs: the host's own doing, not the peer's.
constexpr uint64_t kLinesPerDelay = 2;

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

/// Made before the first input, whose cost they would otherwise add to.
const std::vector<Bytes>& goodPayloads()
{
    static const std::vector<Bytes> payloads = encodeTone(kGoodHz, OPUS_APPLICATION_VOIP, 16000);
    return payloads;
}

const std::vector<Bytes>& otherPayloads()
{
    static const std::vector<Bytes> payloads = encodeTone(kOtherHz, OPUS_APPLICATION_VOIP, 16000);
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

    /// The good stream's counters begin wherever the input says, so that they can collide with what went
    /// before; its transport numbers are new to the host, as a sender's are, whether or not it began again.
    bool hearsAGoodStream(uint64_t firstCounter)
    {
        m_counter = firstCounter;
        m_transportSeq = m_newestTransportSeq;
        setDelay(500);

        std::array<int16_t, kFrameSamples> frame{};
        int framesInARow = 0;
        for (int i = 0; i < kRecoveryFrames && framesInARow < kConvincingFrames; ++i) {
            putPayload(goodPayloads()[m_counter % goodPayloads().size()]);
            read(frame);
            framesInARow = isTheGoodTone(frame) ? framesInARow + 1 : 0;
        }
        return framesInARow == kConvincingFrames;
    }

    /// Fails when what the input made the listener pay is out of proportion to what it sent.
    void requireCostInProportion(const CostMeter& cost, double wallSeconds) const
    {
        const double cpuSeconds = cost.cpuSeconds();
        const size_t heapBytes = cost.peakHeapBytes();
        const uint64_t lines = cost.logLines();
        const auto lineSeconds = static_cast<uint64_t>(wallSeconds * 1000 / LogThrottle::kIntervalMs) + 1;
        const auto requireFor = [&](bool condition, const char* expectation) {
            if (!condition)
                std::fprintf(stderr, "%d packets, %d frames: %.3f s, %zu bytes, %zu ids, %llu lines\n",
                             m_packets, m_frames, cpuSeconds, heapBytes, m_idsAsked,
                             static_cast<unsigned long long>(lines));
            require(condition, expectation);
        };
        requireFor(cpuSeconds <=
                       kBaseCpuSeconds + kCpuSecondsPerPacket * m_packets + kCpuSecondsPerFrame * m_frames,
                   "the processor time follows the packets and the frames");
        requireFor(heapBytes <= kBaseHeapBytes + kHeapBytesPerPacket * m_packets,
                   "the memory held at once follows the packets");
        requireFor(m_idsAsked <= kMostResendIdsUpFront + kMostResendIdsPerPacket * m_packets,
                   "a few ids are asked for again for each packet");
        requireFor(lines <= kLinesPerDelay * m_delays + kPeerLineKinds * lineSeconds,
                   "a peer writes no more than a line a second");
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
        case kSetNumbers: {
            m_counter = number(input, sizeof m_counter);
            // The host's numbers may begin anywhere, and go on from there.
            const auto seq = static_cast<uint32_t>(number(input, sizeof m_transportSeq));
            m_transportSeq = m_packets == 0 ? seq : m_transportSeq + seq % kMostTransportJump;
            m_newestTransportSeq = m_packets == 0 ? seq : m_newestTransportSeq;
            return;
        }
        case kSkipNumbers:
            m_counter += static_cast<int8_t>(input.byte());
            m_transportSeq += static_cast<int8_t>(input.byte());
            return;
        case kPull: {
            const int count = input.byte();
            return pull(count, 8 * input.byte());
        }
        default:
            return setDelay(static_cast<int16_t>(number(input, 2)));
        }
    }

    void setDelay(int delayMs)
    {
        ++m_delays;
        m_reader.set_delay_ms(delayMs);
    }

    void read(std::span<int16_t> out)
    {
        // A frame may end and the next begin within one read.
        m_frames += static_cast<int>(out.size() / kFrameSamples) + 1;
        m_reader.read_audio_data(out);
    }

    void put(std::span<const uint8_t> wire)
    {
        ++m_packets;
        if (static_cast<int32_t>(++m_transportSeq - m_newestTransportSeq) > 0)
            m_newestTransportSeq = m_transportSeq;
        // A copy of its own, so that the sanitizer sees a read past its end.
        m_reader.put_audio_packet(m_transportSeq, Bytes(wire.begin(), wire.end()));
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
        for (; count > 0 && m_packets < kMaxPackets; --count, m_counter += gap)
            putPayload(otherPayloads()[m_counter % otherPayloads().size()]);
    }

    void pull(int count, size_t samples)
    {
        std::vector<int16_t> out(samples);
        for (; count > 0 && m_pulls < kMaxPulls; --count, ++m_pulls)
            read(out);
    }

    NetworkAudioReader m_reader{[this](const std::vector<unsigned>& numbers) {
        require(numbers.size() <= JitterQueue::kMaxMissingNumbers, "a retransmission list is bounded");
        m_idsAsked += numbers.size();
    }};
    uint64_t m_counter = 0;
    uint32_t m_transportSeq = 0;
    uint32_t m_newestTransportSeq = 0;
    int m_packets = 0;
    int m_pulls = 0;
    int m_frames = 0;
    int m_delays = 0;
    size_t m_idsAsked = 0;
};

/// After an earlier stream that is queued at every other counter and has not been played, the good one
/// begins again at counter 21.
Bytes restartedSenderSeed()
{
    return fromBase64("AAAAFAEDAKD//gQAAAEMAKBwF+Mbu7IAh4owPQQBAQELAKBz"
                      "kWRo2T0oUQSIOvUBAAAAoA4AAAAAAAAArwQAAAELAKBxbvJklkcA");
}

/// Short streams with losses, in each of the codec's modes and with frames shorter and longer than ours; and
/// inputs that once kept the good stream from being heard.
std::vector<Bytes> seeds()
{
    std::vector<Bytes> inputs{restartedSenderSeed()};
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
    goodPayloads();
    otherPayloads();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto start = std::chrono::steady_clock::now();
    const CostMeter cost;
    FuzzInput input(data, size);
    const uint64_t goodCounter = number(input, 4);

    Receiver receiver;
    receiver.run(input);
    require(receiver.hearsAGoodStream(goodCounter), "a good stream is heard after any input");
    receiver.requireCostInProportion(
        cost, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
