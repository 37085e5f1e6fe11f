/*
 * Sends plain pictures through the live and recording encoders and reads the results from the
 * signals they emit: packets, openings of the codec and failures. Time stamps number the pictures,
 * so the stamps of the key frames show where a codec was opened anew. Live encoders may skip
 * waiting pictures, whereas the recording encoder must deliver each one, also across a change of
 * size and a flush.
 */
#include "FlatPicture.h"
#include "support/Stage.h"
#include "video/codec/LiveEncoders.h"
#include "video/codec/WindowCaptureEncoder.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

namespace {

constexpr QSize kSmall(64, 48);

struct Encoding {
    void encode(QSize size, int count = 1)
    {
        // One task for each picture keeps them from piling up, as a live encoder would skip all
        // but the newest.
        for (int picture = 0; picture < count; ++picture)
            runOn(*encoder, [&] { encoder->process(flatPicture(size, nextPts++)); });
    }

    void setBitrateX(float times)
    {
        runOn(*encoder, [&] { encoder->setBitrateX(times); });
    }

    std::vector<int64_t> timeStamps(int flags = 0) const
    {
        std::vector<int64_t> stamps;
        for (const VideoPacket& vp : packets.all()) {
            // With flags of 0 the condition holds for every packet, so the default gives all time
            // stamps.
            if ((vp.flags() & flags) == flags)
                stamps.push_back(vp.packet()->pts);
        }
        return stamps;
    }

    std::vector<int64_t> bitrates() const
    {
        std::vector<int64_t> rates;
        for (const VideoEncodeCodecContext& opening : openings.all())
            rates.push_back(opening.codecpar()->bit_rate);
        return rates;
    }

    // The encoder has to stay the first member: the ones below connect to it in their
    // initialisers, and tests build the struct from the encoder alone.
    WorkerPtr<VideoEncoder> encoder;
    Emitted<VideoPacket> packets{encoder.get(), &VideoEncoder::packetGot};
    Emitted<VideoEncodeCodecContext> openings{encoder.get(), &VideoEncoder::codecChanged};
    Emitted<ZavCameraError> failures{encoder.get(), &Worker::failed};
    int64_t nextPts = 0;
};

} // namespace

TEST(VideoEncoder, ALiveStreamHasNoLagAndAKeyFrameEveryFifteenPictures)
{
    Encoding live{makeWorker<LiveScreenEncoder>(6, 6, 1.0f)};
    live.encode(kSmall, 31);

    EXPECT_EQ(live.packets.count(), 31);
    EXPECT_THAT(live.timeStamps(AV_PKT_FLAG_KEY), ElementsAre(0, 15, 30));
    EXPECT_EQ(live.packets.last().fps(), 6);
}

TEST(VideoEncoder, ReopensForANewSizeOrBitrateOnly)
{
    Encoding live{makeWorker<LiveWebcamEncoder>(15, 15, 1.0f)};
    live.encode({640, 480}, 2);
    live.encode({480, 640});
    live.setBitrateX(1.5f);
    live.encode({640, 360});
    live.setBitrateX(1.5f);
    live.encode({640, 360});
    live.setBitrateX(0.5f);
    live.encode({640, 360});

    // The codec reports whole kilobits.
    EXPECT_THAT(live.bitrates(), ElementsAre(205000, 205000, 266000, 88000));
    // Pictures 0 and 1 are 640 x 480, 2 is turned upright, 3 and 4 are 640 x 360 at 1.5 times the
    // rate, and 5 is at half. Picture 4 follows a repeated setting of 1.5 and must not cause a key
    // frame.
    EXPECT_THAT(live.timeStamps(AV_PKT_FLAG_KEY), ElementsAre(0, 2, 3, 5));
}

TEST(VideoEncoder, SkipsABacklog)
{
    Encoding live{makeWorker<LiveWebcamEncoder>(15, 15, 1.0f)};
    runOn(*live.encoder, [&] {
        for (const int pts : {1, 2, 3})
            live.encoder->process(flatPicture(kSmall, pts));
    });
    EXPECT_THAT(live.timeStamps(), ElementsAre(3));
}

TEST(VideoEncoder, ReportsOnceEachSizeAndBitrateItCannotOpenForAndRecovers)
{
    Encoding live{makeWorker<LiveWebcamEncoder>(15, 15, 1.0f)};
    live.encode({63, 47}, 3);
    for (const float times : {-1.0f, 1e-3f, NAN, INFINITY, 1e30f}) {
        live.setBitrateX(times);
        live.encode(kSmall, 3);
    }
    // The last three multipliers make the same bitrate, one that no codec takes.
    EXPECT_THAT(live.failures.all(), testing::AllOf(testing::SizeIs(4), Each(ZavErrorEncoderOpen)));
    EXPECT_THAT(live.bitrates(), IsEmpty());

    live.setBitrateX(1.0f);
    live.encode(kSmall);
    EXPECT_EQ(live.packets.count(), 1);
    live.encode({63, 47});
    EXPECT_EQ(live.failures.count(), 5) << "a size refused before is tried again after another";
}

TEST(VideoEncoder, ARecordingLosesNoPictureToAReopeningOrToItsEnd)
{
    Encoding recording{makeWorker<WindowCaptureEncoder>(15, 15, 1'500'000, 0.8f)};
    int packetsAtFlush = 0;
    QObject::connect(recording.encoder.get(), &VideoEncoder::flushed,
                     [&] { packetsAtFlush = recording.packets.count(); });

    recording.encode(kSmall, 65);
    recording.encode(kSmall * 2, 4);
    runOn(*recording.encoder, [&] {
        // The last picture and the flush share one task, so the picture is still waiting when the
        // end is asked for.
        recording.encoder->process(flatPicture(kSmall * 2, recording.nextPts++));
        recording.encoder->flush();
    });
    recording.encode(kSmall, 30);

    std::vector<int64_t> all(70);
    std::iota(all.begin(), all.end(), 0);
    // 65 + 4 + 1 pictures give the stamps 0 to 69, and the 30 sent after the flush add none. Order
    // is left open, as packets may leave an encoder in decoding order.
    EXPECT_THAT(recording.timeStamps(), UnorderedElementsAreArray(all));
    EXPECT_EQ(packetsAtFlush, 70);
    EXPECT_THAT(recording.timeStamps(AV_PKT_FLAG_KEY), ElementsAre(0, 60, 65));
    // 1,500,000 * 0.8 = 1,200,000, and unlike a live stream's, the rate stays the same at twice
    // the size.
    EXPECT_THAT(recording.bitrates(), ElementsAre(1'200'000, 1'200'000));
    EXPECT_GT(recording.openings.last().codecpar()->extradata_size, 0);
}
