/*
 * Feeds packets to the decoders on their worker threads and checks which pictures come out, in
 * what number and with which time stamps. Most tests hand over a whole sequence in one task, or
 * hold the worker up, so that what is waiting at a given moment is fixed and not a matter of
 * timing. Streams come from encoded clips, from raw bytes or from deliberately damaged units.
 * Streams marked as a peer's are also compared with the same units decoded as a local source.
 */
#include "host/HostileStream.h"
#include "support/Clip.h"
#include "support/LogCapture.h"
#include "support/Slices.h"
#include "support/Stage.h"
#include "support/Wait.h"
#include "video/codec/CompressedSignalVideoDecoder.h"
#include "video/codec/PreviewingDecoder.h"

#include <gmock/gmock.h>

#include <future>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

VideoDecodeCodecContext streamOf(AVCodecID codec, int side = 0)
{
    const ff::CodecParameters parameters(avcodec_parameters_alloc());
    parameters->codec_type = avcodec_get_type(codec);
    parameters->codec_id = codec;
    parameters->width = parameters->height = side;
    // One byte a pixel, so that a raw picture of side 32 is exactly 32 * 32 = 1024 bytes. With a
    // side of 0 the size stays unset, which suits H.264, whose stream carries its own.
    parameters->format = AV_PIX_FMT_GRAY8;
    return VideoDecodeCodecContext(parameters.get());
}

VideoPacket packetOf(const QByteArray& bytes, int64_t pts = AV_NOPTS_VALUE, int flags = 0)
{
    VideoPacket vp(bytesOf(bytes));
    vp.packet()->pts = pts;
    vp.packet()->flags = flags;
    return vp;
}

int keyFlagOf(int unit)
{
    // This holds only for a clip whose first unit is unit 0. Where units have been removed or
    // joined, isKeyUnit looks at the bytes instead.
    return unit % Clip::kKeyFrameInterval == 0 ? AV_PKT_FLAG_KEY : 0;
}

using Source = VideoDecoder::Source;

/// Every byte of every picture that a decoder for `source` makes of `units`.
std::vector<QByteArray> picturesOf(Source source, const QList<QByteArray>& units)
{
    const auto decoder = makeWorker<VideoDecoder>(streamOf(AV_CODEC_ID_H264).codecpar(), nullptr, source);
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
    runOn(*decoder, [&] {
        // The index serves as the time stamp, and the key flag comes from the unit's own bytes, as
        // the lists passed in may have gaps or several clips in a row.
        for (int unit = 0; unit < units.size(); ++unit)
            decoder->process(packetOf(units[unit], unit, isKeyUnit(units[unit]) ? AV_PKT_FLAG_KEY : 0));
    });

    std::vector<QByteArray> bytes;
    for (const VideoFrame& vf : pictures.all()) {
        const AVFrame& picture = *vf.frame();
        const auto format = static_cast<AVPixelFormat>(picture.format);
        // An alignment of 1 packs the rows without padding. Two decoders may pad their rows
        // differently, and those bytes would otherwise spoil the comparison of equal pictures.
        QByteArray& copy = bytes.emplace_back(
            av_image_get_buffer_size(format, picture.width, picture.height, 1), Qt::Uninitialized);
        av_image_copy_to_buffer(reinterpret_cast<uint8_t*>(copy.data()), copy.size(), picture.data,
                                picture.linesize, format, picture.width, picture.height, 1);
    }
    return bytes;
}

} // namespace

TEST(VideoDecoder, DecodesEveryPacketOnceItIsOpenWhateverCameBetween)
{
    const Clip clip({64, 48}, 4);
    const LogCapture log;
    const auto decoder = makeWorker<VideoDecoder>();
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);

    runOn(*decoder, [&] {
        // This packet comes before any input has been set, and the two in the loop below come
        // after inputs that cannot be opened. Together they account for the three log lines
        // expected further down.
        decoder->process(packetOf(clip.accessUnits[0]));
        for (const AVCodecID unusable : {AV_CODEC_ID_NONE, AV_CODEC_ID_MP3}) {
            decoder->changeInput(streamOf(unusable));
            decoder->process(packetOf(clip.accessUnits[0]));
        }
        decoder->changeInput(streamOf(AV_CODEC_ID_H264));
        for (const QByteArray& unit : clip.accessUnits) {
            // Neither an empty packet nor one that holds no H.264 may cost the real unit that
            // follows, so 4 units still give 4 pictures.
            decoder->process(VideoPacket());
            decoder->process(packetOf("garbage"));
            decoder->process(packetOf(unit));
        }
    });
    EXPECT_EQ(log.count("The CodecContext isn't open."), 3);
    EXPECT_EQ(pictures.count(), 4);
}

TEST(VideoDecoder, PacketsThatComeBeforeTheInputIsKnownWaitForIt)
{
    // A receive cache may let its first frame through before the reader has announced the input.
    const Clip clip({64, 48}, 4);
    const auto decoder = makeWorker<VideoDecoder>();
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);

    runOn(*decoder, [&] {
        for (const QByteArray& unit : clip.accessUnits)
            decoder->process(packetOf(unit));
        // The input is announced last, within the same task, so that all four packets are already
        // waiting when the decoder opens.
        decoder->changeInput(streamOf(AV_CODEC_ID_H264));
    });
    EXPECT_EQ(pictures.count(), 4);
}

TEST(VideoDecoder, RefusesH264ThatWouldTakeTooMuchMemory)
{
    // Headers and the start of an IDR slice, which FFmpeg would fill in to a whole picture.
    const QByteArray slice = QByteArray::fromHex("00000001 68ce3880 00000001 65888420ffff");
    // Only the first case may give a picture. The second differs from it in the number of
    // references and the third in the width, so the limit has to take both into account. At 4:2:0
    // one picture of 4096 x 4096 takes about 25 MB, and 16 references of that size about 400 MB.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"4096 x 4096, 1 reference", "00000001 6742003c da0040002019", 1},
        {"4096 x 4096, 16 references", "00000001 6742003c d8440100008064", 0},
        {"4800 x 4096, 1 reference", "00000001 6742003c da004b002019", 0},
    };
    for (const auto& [name, sequenceHeader, expected] : cases) {
        const auto decoder = makeWorker<VideoDecoder>(streamOf(AV_CODEC_ID_H264).codecpar());
        const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
        const VideoPacket packet = packetOf(QByteArray::fromHex(sequenceHeader) + slice);
        runOn(*decoder, [&] { decoder->process(packet); });
        // The decoder is new for each case, so a refusal cannot carry over to the next one.
        EXPECT_EQ(pictures.count(), expected) << name;
    }
}

TEST(VideoDecoder, StartsAgainAtAKeyFrameOnceItHasHeldBackMorePicturesThanAnyStreamMay)
{
    // Six groups of pictures follow the stalling key frame, at its size, which leaves the decoder
    // room to lose some of them before it starts again.
    const Clip clip(kStallingKeyFrameSize, 6 * Clip::kKeyFrameInterval);
    const auto decoder = makeWorker<VideoDecoder>(streamOf(AV_CODEC_ID_H264).codecpar());
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
    runOn(*decoder, [&] {
        // The time stamp of -1 keeps this frame apart from the clip, whose units count from 0.
        decoder->process(packetOf(stallingKeyFrame(), -1, AV_PKT_FLAG_KEY));
        for (int unit = 0; unit < clip.accessUnits.size(); ++unit)
            decoder->process(packetOf(clip.accessUnits[unit], unit, keyFlagOf(unit)));
    });

    // Whatever came before, the stream's last pictures come out, each as its packet goes in.
    ASSERT_GE(pictures.count(), Clip::kKeyFrameInterval);
    const std::vector<VideoFrame> decoded = pictures.all();
    // Counting back from the end, the last picture must carry the stamp size - 1, the one before
    // it size - 2, and so on through a whole group. A picture still held back inside the decoder
    // would shift all of these. The assertion above makes sure that there are enough pictures to
    // index.
    for (int back = 1; back <= Clip::kKeyFrameInterval; ++back)
        EXPECT_EQ(decoded.end()[-back].frame()->pts, clip.accessUnits.size() - back);
}

TEST(CompressedSignalVideoDecoder, DecodesTheNewestPacketOfEachInput)
{
    const auto decoder = makeWorker<CompressedSignalVideoDecoder>();
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
    runOn(*decoder, [&] {
        int64_t pts = 0;
        // Packets 1 to 5 are 32 x 32 and packets 6 to 10 are 16 x 16, all handed over in one task.
        // Only 5 and 10 may be decoded: a newer packet replaces a waiting one of the same input,
        // but a change of input must not discard the last packet of the input before.
        for (const int side : {32, 16}) {
            decoder->changeInput(streamOf(AV_CODEC_ID_RAWVIDEO, side));
            for (int packet = 0; packet < 5; ++packet)
                decoder->process(packetOf(QByteArray(side * side, 'x'), ++pts));
        }
    });

    std::vector<std::pair<int, int64_t>> decoded;
    for (const VideoFrame& vf : pictures.all())
        decoded.emplace_back(vf.frame()->width, vf.frame()->pts);
    EXPECT_THAT(decoded, testing::ElementsAre(std::pair(32, 5), std::pair(16, 10)));
}

TEST(VideoDecoder, ABoundedInputLosesTheOldestAndResumesAtAKeyFrame)
{
    const Clip clip({64, 48}, 2 * Clip::kKeyFrameInterval);
    const LogCapture log;
    const auto decoder = makeWorker<VideoDecoder>();
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
    runOn(*decoder, [&] { decoder->changeInput(streamOf(AV_CODEC_ID_H264)); });
    const VideoDecoder::PacketSink input = decoder->boundedInput();

    // 10,000 packets come while the decoder is held up. Every tenth is a key frame.
    constexpr int kPackets = 10'000;
    std::promise<void> release;
    // The worker's thread blocks in this call until the promise is fulfilled, so the packets below
    // pile up. A shared future is used because the lambda that holds it has to be copyable.
    QMetaObject::invokeMethod(decoder.get(), [done = release.get_future().share()] { done.wait(); });
    for (int index = 0; index < kPackets; ++index) {
        // The offset of 5 starts the stream in the middle of a group: index 0 is unit 5, and the
        // first key frame has index 5.
        const int unit = (index + 5) % clip.accessUnits.size();
        input(packetOf(clip.accessUnits[unit], index, keyFlagOf(unit)));
    }
    release.set_value();

    // Both conditions are needed, as the log line alone does not show that decoding has resumed.
    ASSERT_TRUE(waitUntil([&] { return pictures.count() > 0 && log.contains("dropped the oldest"); }));
    // An empty task returns once the worker has got through to it, so the list read next is not
    // taken in the middle of the work queued before.
    runOn(*decoder, [] {});
    const std::vector<VideoFrame> decoded = pictures.all();
    // Fewer than 5,000 of the 10,000 pictures may remain, which shows that the backlog was cut and
    // not merely worked through.
    EXPECT_LT(decoded.size(), size_t{kPackets / 2});
    EXPECT_TRUE(decoded.front().frame()->key_frame);
}

TEST(PreviewingDecoder, DecodesEveryPacketButShowsOnlyTheNewestPicture)
{
    const Clip clip({64, 48}, 5);
    const auto decoder = makeWorker<PreviewingDecoder>();
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
    const Emitted<QImage> images(decoder.get(), &PreviewingDecoder::imageReady);
    runOn(*decoder, [&] { decoder->changeInput(streamOf(AV_CODEC_ID_H264)); });
    const VideoDecoder::PacketSink input = decoder->boundedInput();

    // Called from the decoder's own thread in one task, the sink takes all five packets before any
    // preview can be made. That gives one image, of picture 4. The single packet afterwards gives
    // a second image, of picture 0, and brings the decoded pictures to 6.
    runOn(*decoder, [&] {
        for (const QByteArray& unit : clip.accessUnits)
            input(packetOf(unit));
    });
    runOn(*decoder, [&] { input(packetOf(clip.accessUnits[0])); });

    EXPECT_EQ(pictures.count(), 6);
    ASSERT_EQ(images.count(), 2);
    EXPECT_EQ(clip.indexOf(images.all()[0]), 4);
    EXPECT_EQ(clip.indexOf(images.all()[1]), 0);
}

TEST(VideoDecoder, DecodesAPeersHonestStreamBitForBitAsFFmpegsDefaultsDo)
{
    // As other encoders and relays shape their streams.
    const auto clipOf = [](const char* encoder, int pace = 2, const char* format = "yuv420p",
                           QSize size = {640, 360}) {
        // Three groups of pictures, so that a stream can lose part of its first group, or start at
        // its second key frame, and still have whole groups left.
        return Clip(size, 3 * Clip::kKeyFrameInterval, format, encoder, pace).accessUnits;
    };
    const QList<QByteArray> oneSlice = clipOf(Clip::kOneSlice);
    // With the end of a group of pictures lost, after which a receive cache resumes at a key frame.
    QList<QByteArray> gap = oneSlice;
    // With a key frame every 10 units, this keeps units 0 to 3 and goes on with unit 10. The cut
    // has to end exactly at a key frame, or the pictures after it would lack their references.
    gap.erase(gap.begin() + 4, gap.begin() + Clip::kKeyFrameInterval);
    // With parameter sets of another id, only in the first key frame, and a gap.
    const auto otherIdWithAGap = [&](const char* encoder) {
        // The parameter sets are taken out before the cut. Unit 0 stays, and with it the only
        // copy, which the key frame after the gap then depends on.
        QList<QByteArray> units = withParameterSetsOnlyFirst(clipOf(encoder));
        units.erase(units.begin() + 4, units.begin() + Clip::kKeyFrameInterval);
        return units;
    };
    // Each entry varies one property of a stream: slices, where parameter sets are sent, gaps, B
    // frames, pixel format, or sets that change under an id already in use. The last kind joins
    // several clips, so one decoder has to follow the change in mid-stream.
    const std::pair<const char*, QList<QByteArray>> streams[] = {
        {"one slice a picture", oneSlice},
        {"a gap before a key frame", gap},
        {"four slices a picture", clipOf("-tune zerolatency -threads 1 -x264-params slices=4")},
        {"slices of at most 1100 bytes",
         clipOf("-tune zerolatency -threads 1 -x264-params slice-max-size=1100")},
        {"sliced threads", clipOf("-tune zerolatency -threads 4")},
        {"parameter sets apart", withParameterSetsApart(oneSlice)},
        {"parameter sets only first", withParameterSetsOnlyFirst(oneSlice)},
        {"open groups of B frames joined at the second key frame",
         fromKeyFrame(clipOf("-threads 1 -bf 3 -g 15 -x264-params open-gop=1", 15), 1)},
        {"High 10", clipOf(Clip::kOneSlice, 2, "yuv420p10le")},
        {"4:2:2", clipOf(Clip::kOneSlice, 2, "yuv422p")},
        {"4:4:4", clipOf(Clip::kOneSlice, 2, "yuv444p")},
        {"sizes under the same ids", clipOf(Clip::kOneSlice) +
                                         clipOf(Clip::kOneSlice, 2, "yuv420p", {320, 240}) +
                                         clipOf(Clip::kOneSlice, 2, "yuv420p", {1280, 720})},
        {"profiles under the same ids",
         clipOf("-tune zerolatency -threads 1 -profile:v baseline") + oneSlice +
             clipOf("-tune zerolatency -threads 1 -profile:v main -x264-params cabac=0") +
             clipOf("-tune zerolatency -threads 1 -x264-params cqm=jvt")},
        {"ids 3, parameter sets only first, and a gap",
         otherIdWithAGap("-tune zerolatency -threads 1 -x264-params sps-id=3")},
        {"ids 31, parameter sets only first, and a gap",
         otherIdWithAGap("-tune zerolatency -threads 1 -x264-params sps-id=31")},
    };
    for (const auto& [name, units] : streams) {
        const std::vector<QByteArray> pictures = picturesOf(Source::Peer, units);
        const std::vector<QByteArray> byDefault = picturesOf(Source::Local, units);
        // Equal results would mean nothing if both decoders had given up, so the default one must
        // deliver all but at most four pictures. Streams joined at an open group may lose their
        // leading B frames, which refer to pictures before the join.
        EXPECT_GE(byDefault.size(), units.size() - 4) << name;
        EXPECT_EQ(pictures.size(), byDefault.size()) << name;
        // The lists are compared inside EXPECT_TRUE, since EXPECT_EQ would print the bytes of
        // whole pictures when it fails.
        EXPECT_TRUE(pictures == byDefault) << name;
    }
}

TEST(VideoDecoder, HandsOnNoPictureThatAPeerLeftDamagedAndStartsAgainAtAKeyFrame)
{
    const Clip clip({64, 48}, Clip::kKeyFrameInterval);
    const QList<QByteArray> hostile = hostileStream(10);
    EXPECT_EQ(picturesOf(Source::Local, hostile).size(), hostile.size()) << "FFmpeg conceals the damage";
    // The same damaged units give a picture each from a local source. From a peer they give none,
    // and the clip behind them comes out whole, beginning with its key frame.
    EXPECT_EQ(picturesOf(Source::Peer, hostile + clip.accessUnits).size(), clip.accessUnits.size());
}

TEST(VideoDecoder, KeepsWhatAPeersStreamGoesOnWithAcrossAPauseAndOnlyItsParameterSetsAcrossALongOne)
{
    // Parameter sets only in the first key frame, as some senders send them.
    const QList<QByteArray> units =
        withParameterSetsOnlyFirst(Clip({64, 48}, 3 * Clip::kKeyFrameInterval).accessUnits);
    const auto decoder = makeWorker<PreviewingDecoder>();
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
    // Units keep their index in the full stream as time stamp and key flag, so successive calls
    // continue one another. With a key frame every 10 units, the three calls cover 0 to 4, 5 to 14
    // and 15 to 29.
    const auto feed = [&](int first, int count) {
        runOn(*decoder, [&] {
            for (int unit = first; unit < first + count; ++unit)
                decoder->process(packetOf(units[unit], unit, keyFlagOf(unit)));
        });
    };
    runOn(*decoder, [&] { decoder->changeInput(streamOf(AV_CODEC_ID_H264)); });
    feed(0, 5);
    ASSERT_EQ(pictures.count(), 5);

    // A receive cache hands on the frame that resumes a pause of a few seconds, which builds on the others.
    runEventsFor(4500ms);
    feed(5, Clip::kKeyFrameInterval);
    ASSERT_EQ(pictures.count(), 5 + Clip::kKeyFrameInterval);

    // After a longer one it waits for a key frame, and the decoder has let go of the pictures that the rest
    // of the group would build on. The key frame needs only the parameter sets.
    runEventsFor(7s);
    feed(5 + Clip::kKeyFrameInterval, 2 * Clip::kKeyFrameInterval - 5);
    // Units 15 to 19 build on pictures that are gone and give nothing, while 20 to 29 are decoded:
    // 15 + 10 = 25 pictures. Unit 20 carries no parameter sets, so those of unit 0 must have
    // outlasted the pause.
    EXPECT_EQ(pictures.count(), 5 + 2 * Clip::kKeyFrameInterval);
    EXPECT_EQ(pictures.all().back().frame()->pts, 3 * Clip::kKeyFrameInterval - 1);
}

TEST(VideoDecoder, OpensAgainOnlyNowAndThenForAPeersStreamWhoseKeyFramesKeepFailing)
{
    const QList<QByteArray> clip = Clip({64, 48}, Clip::kKeyFrameInterval).accessUnits;
    const auto decoder =
        makeWorker<VideoDecoder>(streamOf(AV_CODEC_ID_H264).codecpar(), nullptr, Source::Peer);
    const Emitted<VideoFrame> pictures(decoder.get(), &VideoDecoder::decoded);
    const LogCapture log;
    const auto feed = [&](const QList<QByteArray>& units) {
        runOn(*decoder, [&] {
            for (const QByteArray& unit : units)
                decoder->process(packetOf(unit, AV_NOPTS_VALUE, isKeyUnit(unit) ? AV_PKT_FLAG_KEY : 0));
        });
    };
    QList<QByteArray> failing;
    for (int frame = 0; frame < 40; ++frame)
        failing.append(hostile::failingKeySlice(0));

    // The key frame after one that failed is decoded.
    feed(failing.mid(0, 1) + clip);
    EXPECT_EQ(pictures.count(), clip.size());

    // After many, key frames are passed over for a while.
    feed(failing + clip);
    // The count has not moved: with its only key frame passed over, the rest of the clip had
    // nothing to build on.
    EXPECT_EQ(pictures.count(), clip.size());
    EXPECT_TRUE(log.contains("[VideoDecoder] Passed over a key frame"));

    // A second on, the next one is tried.
    runEventsFor(1100ms);
    feed(clip);
    EXPECT_EQ(pictures.count(), 2 * clip.size());
}
