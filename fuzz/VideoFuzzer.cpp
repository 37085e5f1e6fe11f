// Whatever a peer sends passes through reassembly, the receive cache and a monitor's decoder without harm, at
// a cost in proportion to what it sent, and a good stream that follows it is shown.

#include "VideoSeeds.h"

#include "video/codec/PreviewingDecoder.h"
#include "video/transport/FrameCache.h"
#include "video/transport/H264.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

namespace {

constexpr int kDelayMs = 400;
constexpr QSize kGoodSize(56, 18);

/// Enough to outlast a wild sequence number, the deepest cache and the decoder's longest reordering.
constexpr uint32_t kRecoveryFrames = 250;

// What the receive path, reassembly and the cache, may spend on an input: a little for each byte a peer sent,
// beyond a fixed start. A slice's header cannot buy more.
constexpr double kReceiveCpuSeconds = 0.02;
constexpr double kReceiveCpuSecondsPerByte = 20e-6;
constexpr size_t kReceiveHeapBytes = 1 << 20;
constexpr size_t kReceiveHeapBytesPerByte = 16;
constexpr uint64_t kLogLines = 16;
constexpr uint64_t kInputBytesPerLogLine = 32;

// What the host may be asked to send again on a peer's behalf: a few large key frames' slices up front, since
// a new viewer may have lost much of its first, and then a couple for each slice that came. Twice what the
// cache means to ask, so that only a fault trips them.
constexpr size_t kMostResendIdsUpFront = 1024;
constexpr size_t kMostResendIdsPerSlice = 2;

// What decoding and converting may spend. A few bytes of H.264 can describe a large picture, so the decoder
// is bounded by the pictures that it may hold, and its time by the packets, by the pixels that come out, or
// that it holds back for reordering, and by the pictures that it works on for each packet, which it holds in
// memory meanwhile: a picture that is held back, or dropped when the stream starts again, never comes out.
constexpr size_t kDecodeHeapBytes = 400 << 20;
constexpr double kDecodeCpuSeconds = 0.05;
constexpr double kDecodeCpuSecondsPerPacket = 0.025;
constexpr double kDecodeCpuSecondsPerPixel = 300e-9;
constexpr int64_t kMostPicturesHeldBack = 16;
constexpr double kDecodeCpuSecondsPerHeldByte = 10e-9;

// What opening decoders may cost: FFmpeg builds every parameter set that a decoder is opened with anew, up to
// 0.1 ms each once there are hundreds, whatever their size, and a peer's few bytes could have a decoder
// opened again and again with all that it keeps. So an open, and each set that it is given, count as one, at
// most one for each few bytes.
constexpr uint64_t kOpeningsUpFront = 64;
constexpr uint64_t kInputBytesPerOpening = 8;

/// Opens, and parameter sets given to them, since the process began.
uint64_t openings = 0;

/// FFmpeg is not instrumented, so each new kind of picture is reported to the fuzzer as if it were new code.
[[gnu::section("__libfuzzer_extra_counters")]] std::array<uint8_t, 4096> pictureKinds;

/// Takes a worker off its own thread for good: switching threads would cost more than the pictures do.
template <typename Stage>
Stage* onThisThread(Stage* stage)
{
    QMetaObject::invokeMethod(
        stage, [stage] { stage->moveToThread(qApp->thread()); }, Qt::BlockingQueuedConnection);
    return stage;
}

/// The stages of a monitor, driven step by step so that an input always takes the same course.
class Receiver : private FrameCache::Listener {
public:
    explicit Receiver(PreviewingDecoder& decoder)
        : m_decoder(decoder)
    {
        const ff::CodecParameters h264(avcodec_parameters_alloc());
        h264->codec_type = AVMEDIA_TYPE_VIDEO;
        h264->codec_id = AV_CODEC_ID_H264;
        decoder.changeInput(VideoDecodeCodecContext(h264.get()));

        QObject::connect(&decoder, &VideoDecoder::decoded, &m_connections,
                         [this](const VideoFrame& vf) { count(vf); });
        QObject::connect(&decoder, &PreviewingDecoder::imageReady, &m_connections,
                         [this](const QImage& image) { m_shown = image.copy(); });
        m_sinceOpened.emplace();
    }

    /// Runs the input, and checks what each stage spent on it.
    void run(FuzzInput input, size_t size)
    {
        double receiveCpuSeconds = 0;
        while (!input.atEnd()) {
            const CostMeter receiving;
            step(input);
            receiveCpuSeconds += receiving.cpuSeconds();
            require(receiving.peakHeapBytes() <= kReceiveHeapBytes + kReceiveHeapBytesPerByte * size,
                    "the receive path holds memory in proportion to the input");
            decodePending();
        }
        require(receiveCpuSeconds <= kReceiveCpuSeconds + kReceiveCpuSecondsPerByte * size,
                "the receive path takes time in proportion to the input");
        const auto pixels = static_cast<double>(m_pixels + kMostPicturesHeldBack * m_largestPixels);
        require(m_decodeCpuSeconds <= kDecodeCpuSeconds + kDecodeCpuSecondsPerPacket * m_packets +
                                          kDecodeCpuSecondsPerPixel * pixels +
                                          kDecodeCpuSecondsPerHeldByte * static_cast<double>(m_heldBytes),
                "decoding takes time in proportion to its packets and pictures");
        require(m_resendIds <= kMostResendIdsUpFront + kMostResendIdsPerSlice * m_slices,
                "what is asked for again is in proportion to the slices that came");
        require(openings - m_openingsBefore <= kOpeningsUpFront + size / kInputBytesPerOpening,
                "decoders are opened, and given parameter sets, in proportion to the input");
    }

    bool shows(const std::vector<Bytes>& clip)
    {
        m_shown = {};
        for (uint32_t index = 0; index < kRecoveryFrames && m_shown.size() != kGoodSize; ++index) {
            pushFrame(clip[index % clip.size()]);
            decodePending();
        }
        return m_shown.size() == kGoodSize;
    }

private:
    void step(FuzzInput& input)
    {
        const int step = input.byte() % kStepCount;
        if (step == kSlice)
            pushSlice(input.block());
        else if (step == kFrame)
            pushFrame(input.block());
        else
            m_cache.pop();
    }

    void pushSlice(std::span<const uint8_t> wire)
    {
        // A copy of its own, so that the sanitizer sees a read past its end.
        ++m_slices;
        m_cache.push(++m_msgid, Bytes(wire.begin(), wire.end()));
    }

    void pushFrame(std::span<const uint8_t> frameBuffer)
    {
        for (const Bytes& slice : sliceFrame(++m_seq, frameBuffer))
            pushSlice(slice);
    }

    void emitFrame(const VideoPacketAssembler& frame) override
    {
        m_pending.push_back(frame.packet());
        m_cache.resize(std::max(1, kDelayMs * frame.fps() / 1000), frame.fps());
    }

    void frameLeft(const VideoPacketAssembler&, bool) override {}
    void sendRetransmissionRequest(std::vector<unsigned int>& msgids) override
    {
        m_resendIds += msgids.size();
    }

    void decodePending()
    {
        for (; !m_pending.empty(); m_pending.pop_front()) {
            const int64_t heldBefore = m_sinceOpened->heldHeapBytes();
            const CostMeter decoding;
            m_decoder.process(m_pending.front());
            ++m_packets;
            m_decodeCpuSeconds += decoding.cpuSeconds();
            m_heldBytes += std::max<int64_t>(0, heldBefore + static_cast<int64_t>(decoding.peakHeapBytes()));
            require(decoding.peakHeapBytes() <= kDecodeHeapBytes,
                    "decoding holds a bounded amount of memory");
        }
    }

    void count(const VideoFrame& vf)
    {
        const AVFrame& picture = *vf.frame();
        const int64_t pixels = int64_t{picture.width} * picture.height;
        m_pixels += pixels;
        m_largestPixels = std::max(m_largestPixels, pixels);
        pictureKinds[(picture.format * 256 + picture.width % 16 * 16 + picture.height % 16) % 4093] = 1;
    }

    PreviewingDecoder& m_decoder;
    FrameCache m_cache{*this};
    QObject m_connections;
    QImage m_shown;
    std::deque<VideoPacket> m_pending; ///< Let through by the cache, not yet decoded.
    uint32_t m_msgid = 0;
    uint32_t m_seq = 1;
    size_t m_slices = 0;
    size_t m_resendIds = 0;
    int m_packets = 0;    ///< Decoded.
    int64_t m_pixels = 0; ///< Of the pictures decoded.
    int64_t m_largestPixels = 0;
    int64_t m_heldBytes = 0; ///< By the decoder, at its most while it decoded each packet, summed.
    double m_decodeCpuSeconds = 0;
    std::optional<CostMeter> m_sinceOpened;
    const uint64_t m_openingsBefore = openings;
};

} // namespace

extern "C" int __real_avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);

/// Every open of a codec in the process, the encoders' that make the seeds too.
extern "C" int __wrap_avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    openings += 1 + std::ranges::count_if(
                        h264_nal_units({context->extradata, static_cast<size_t>(context->extradata_size)}),
                        &h264::NalUnit::isParameterSet);
    return __real_avcodec_open2(context, codec, options);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    [[maybe_unused]] static const auto* const application = new QCoreApplication(*argc, *argv);
    startFuzzing(*argc, *argv, videoSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto* const decoder = onThisThread(new PreviewingDecoder);
    // Of two slices a picture, with its parameter sets apart, as honest senders may send it: a decoder that
    // takes either for damage never shows it.
    static const std::vector<Bytes> goodClip =
        withParameterSetsApart(encodeClip(kGoodSize, AV_PIX_FMT_YUV420P, "bframes=0:slices=2"));

    const CostMeter whole;
    Receiver receiver(*decoder);
    receiver.run(FuzzInput(data, size), size);
    require(whole.logLines() <= kLogLines + size / kInputBytesPerLogLine,
            "the log grows in proportion to the input");
    require(receiver.shows(goodClip), "a good stream is shown after any input");
    return 0;
}
