// Whatever a peer sends passes through reassembly, the receive cache, the decoder and the previewer without
// harm, and a good stream that follows it is shown.

#include "VideoSeeds.h"

#include "video/codec/RGBPreviewer.h"
#include "video/codec/VideoDecoder.h"
#include "video/transport/FrameCache.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {

constexpr int kDelayMs = 400;
constexpr QSize kGoodSize(56, 18);

/// Enough to outlast a wild sequence number, the deepest cache and the decoder's longest reordering.
constexpr uint32_t kRecoveryFrames = 250;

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
    Receiver(VideoDecoder& decoder, RGBPreviewer& previewer)
        : m_decoder(decoder)
        , m_previewer(previewer)
    {
        const ff::CodecParameters h264(avcodec_parameters_alloc());
        h264->codec_type = AVMEDIA_TYPE_VIDEO;
        h264->codec_id = AV_CODEC_ID_H264;
        decoder.changeInput(VideoDecodeCodecContext(h264.get()));

        QObject::connect(&decoder, &VideoDecoder::decoded, &m_connections,
                         [this](const VideoFrame& vf) { preview(vf); });
        QObject::connect(&previewer, &RGBPreviewer::imageReady, &m_connections,
                         [this](const QImage& image) { m_shown = image.copy(); });
    }

    void run(FuzzInput input)
    {
        while (!input.atEnd()) {
            const int step = input.byte() % kStepCount;
            if (step == kSlice)
                pushSlice(input.block());
            else if (step == kFrame)
                pushFrame(input.block());
            else
                m_cache.pop();
        }
    }

    bool shows(const std::vector<Bytes>& clip)
    {
        m_shown = {};
        for (uint32_t index = 0; index < kRecoveryFrames && m_shown.size() != kGoodSize; ++index)
            pushFrame(clip[index % clip.size()]);
        return m_shown.size() == kGoodSize;
    }

private:
    void pushSlice(std::span<const uint8_t> wire)
    {
        // A copy of its own, so that the sanitizer sees a read past its end.
        m_cache.push(++m_msgid, Bytes(wire.begin(), wire.end()));
    }

    void pushFrame(std::span<const uint8_t> frameBuffer)
    {
        for (const Bytes& slice : sliceFrame(++m_seq, frameBuffer))
            pushSlice(slice);
    }

    void emitFrame(const VideoPacketAssembler& frame) override
    {
        m_decoder.process(VideoPacket(frame.payload()));
        m_cache.resize(std::max(1, kDelayMs * frame.fps() / 1000), frame.fps());
    }

    void frameLeft(const VideoPacketAssembler&, bool) override {}
    void sendRetransmissionRequest(std::vector<unsigned int>&) override {}

    void preview(const VideoFrame& vf)
    {
        const AVFrame& picture = *vf.frame();
        pictureKinds[(picture.format * 256 + picture.width % 16 * 16 + picture.height % 16) % 4093] = 1;

        m_previewer.process(vf);
        QCoreApplication::sendPostedEvents();
    }

    VideoDecoder& m_decoder;
    RGBPreviewer& m_previewer;
    FrameCache m_cache{*this};
    QObject m_connections;
    QImage m_shown;
    uint32_t m_msgid = 0;
    uint32_t m_seq = 1;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    [[maybe_unused]] static const auto* const application = new QCoreApplication(*argc, *argv);
    startFuzzing(*argc, *argv, videoSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto* const decoder = onThisThread(new VideoDecoder);
    static auto* const previewer = onThisThread(new RGBPreviewer);
    static const std::vector<Bytes> goodClip = encodeClip(kGoodSize, AV_PIX_FMT_YUV420P);

    Receiver receiver(*decoder, *previewer);
    receiver.run(FuzzInput(data, size));
    require(receiver.shows(goodClip), "a good stream is shown after any input");
    return 0;
}
