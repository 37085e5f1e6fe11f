#include "VideoSeeds.h"

#include "host/HostileStream.h"
#include "video/VideoPacket.h"
#include "video/transport/H264.h"
#include "video/transport/VideoSlice.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kClipFrames = 8;
constexpr uint8_t kFps = 15;
constexpr uint16_t kSliceBytes = 64;
constexpr size_t kSliceSizeOffset = 8;

ff::Frame stripes(const AVCodecContext& encoder, int index)
{
    ff::Frame picture(av_frame_alloc());
    picture->width = encoder.width;
    picture->height = encoder.height;
    picture->format = encoder.pix_fmt;
    picture->pts = index;
    require(av_frame_get_buffer(picture.get(), 0) >= 0, "a picture can be allocated");

    // Every second byte is small, which keeps samples of ten bits in range.
    const std::span bytes(picture->buf[0]->data, picture->buf[0]->size);
    for (size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = at % 2 ? 1 : (at / 16 + index) % 4 * 8;
    return picture;
}

Bytes asFrames(const std::vector<Bytes>& clip)
{
    Bytes input;
    for (const Bytes& frame : clip) {
        input.push_back(kFrame);
        appendBlock(input, frame);
    }
    input.insert(input.end(), kClipFrames, kTick);
    return input;
}

/// Every slice comes twice, and one of the second frame only after it has been asked for.
Bytes asUnsteadySlices(const std::vector<Bytes>& clip)
{
    std::vector<Bytes> slices;
    for (uint32_t index = 0; index < clip.size(); ++index)
        std::ranges::copy(sliceFrame(2 + index, clip[index == 1 ? 0 : index]), std::back_inserter(slices));
    const auto late = slices.begin() + sliceFrame(2, clip[0]).size();
    std::rotate(late, late + 1, slices.end() - 3);

    Bytes input;
    for (const Bytes& slice : slices) {
        for (int copy = 0; copy < 2; ++copy) {
            input.push_back(kSlice);
            appendBlock(input, slice);
        }
    }
    return input;
}

/// Slices of a byte, each the first of a new frame of `claimedSlices` of our senders' size, and now and then
/// one for a frame that has long gone.
Bytes asHostileSlices(uint16_t claimedSlices, int count)
{
    constexpr uint16_t kSenderSliceSize = 1200;
    const uint8_t payload[] = {kFps};
    Bytes input;
    for (int index = 0; index < count; ++index) {
        VideoSlice slice(index % 4 == 3 ? 2 : 10 + index, 0);
        slice.fill(claimedSlices, 0, payload);
        Bytes wire = slice.toWire();
        qToLittleEndian(kSenderSliceSize, &wire[kSliceSizeOffset]);
        input.push_back(kSlice);
        appendBlock(input, wire);
    }
    return input;
}

/// A key frame of 64 x 32 with parameter sets of its own and two pictures cut off after their headers. After
/// it, the decoder held back every picture of the good stream, which is as large.
Bytes stallingKeyFrameSeed()
{
    return fromBase64("AQUDDwAAAWdkAAqsepEAAAFo68MAAAFliIQAAAFliIQ=");
}

/// A key frame of 4096 x 4096 cut off 12 bytes into its picture, then pictures cut off 6 bytes in: FFmpeg
/// would fill in every pixel of each, concealing the damage.
Bytes largeDamagedPicturesSeed()
{
    const auto frame = [](const char* hex) {
        const QByteArray unit = QByteArray::fromHex(hex);
        Bytes buffer{kFps};
        buffer.insert(buffer.end(), unit.begin(), unit.end());
        return buffer;
    };
    std::vector<Bytes> clip{
        frame("000001 6742c03cda004000201b0110000003001000000301e8f08042a0 000001 68ce0fc8"
              "000001 6588843a0c6001e202215c21")};
    clip.resize(kClipFrames, frame("000001 419a20ebc330"));
    return asFrames(clip);
}

/// Frames that hold nothing but a parameter set with a scaling list out of range. FFmpeg complains of each
/// without saying which of its components does.
Bytes badScalingListSeed()
{
    const Bytes frame{kFps, 0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1E, 0xAD, 0x80, 0x64, 0x20};
    return asFrames(std::vector<Bytes>(100, frame));
}

/// Frame buffers of these access units.
std::vector<Bytes> framesOf(const QList<QByteArray>& accessUnits)
{
    std::vector<Bytes> clip;
    for (const QByteArray& unit : accessUnits) {
        Bytes& frame = clip.emplace_back(1, kFps);
        frame.insert(frame.end(), unit.begin(), unit.end());
    }
    return clip;
}

/// Small parameter sets of every id that a decoder could keep, then key frames that fail, over and over: a
/// decoder that gave each open all the sets that it kept had FFmpeg build them all anew for each.
Bytes keptParameterSetsSeed()
{
    constexpr int kUnitBytes = 0;
    constexpr int kKeyFrames = 400;
    return asFrames(framesOf(hostile::parameterSetFill(kUnitBytes, kClipFrames, kKeyFrames)));
}

/// A sequence parameter set that FFmpeg cannot take, of another id than the good stream's, then key frames
/// that fail: FFmpeg reads a decoder's extra data only up to the first set that it cannot take.
Bytes damagedParameterSetSeed()
{
    constexpr uint32_t kId = 1;
    constexpr uint32_t kFrameNumberBitsBeyondTheMost = 20;
    constexpr int kKeyFrames = 20;
    QList<QByteArray> units{hostile::UnitWriter(0x67)
                                .bits(66, 8)
                                .bits(0xC0, 8)
                                .bits(30, 8)
                                .number(kId)
                                .number(kFrameNumberBitsBeyondTheMost)
                                .unit()};
    for (int frame = 0; frame < kKeyFrames; ++frame)
        units.append(hostile::failingKeySlice(0));
    return asFrames(framesOf(units));
}

/// Sets of a new id in every frame, each with a key frame on them that fails.
Bytes parameterSetIdFloodSeed()
{
    constexpr int kFrames = 240;
    constexpr int kUnitBytes = 0;
    return asFrames(framesOf(hostile::parameterSetIdFlood(kFrames, kUnitBytes)));
}

} // namespace

std::vector<Bytes> encodeClip(QSize size, AVPixelFormat format, const char* x264Parameters)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(format == AV_PIX_FMT_BGR0 ? "libx264rgb" : "libx264");
    const ff::CodecContext encoder(avcodec_alloc_context3(codec));
    encoder->width = size.width();
    encoder->height = size.height();
    encoder->pix_fmt = format;
    encoder->time_base = {1, kFps};
    encoder->thread_count = 1;
    av_opt_set(encoder->priv_data, "x264-params", x264Parameters, 0);
    require(avcodec_open2(encoder.get(), codec, nullptr) >= 0, "the seeds' encoder opens");

    std::vector<Bytes> clip;
    VideoPacket received;
    for (int index = 0; index <= kClipFrames; ++index) {
        avcodec_send_frame(encoder.get(), index < kClipFrames ? stripes(*encoder, index).get() : nullptr);
        for (AVPacket* packet = received.packet(); avcodec_receive_packet(encoder.get(), packet) >= 0;) {
            Bytes& frame = clip.emplace_back(1, kFps);
            frame.insert(frame.end(), packet->data, packet->data + packet->size);
        }
    }
    return clip;
}

std::vector<Bytes> withParameterSetsApart(const std::vector<Bytes>& clip)
{
    std::vector<Bytes> apart;
    for (const Bytes& frame : clip) {
        Bytes parameterSets{kFps};
        Bytes rest{kFps};
        const std::span<const uint8_t> accessUnit = std::span(frame).subspan(1);
        for (const h264::NalUnit& unit : h264_nal_units(accessUnit)) {
            Bytes& part = unit.isParameterSet() ? parameterSets : rest;
            part.insert(part.end(), unit.bytes.begin(), unit.bytes.end());
        }
        if (parameterSets.size() > 1)
            apart.push_back(parameterSets);
        apart.push_back(rest);
    }
    return apart;
}

std::vector<Bytes> sliceFrame(uint32_t seq, std::span<const uint8_t> frameBuffer)
{
    VideoSlice slice(seq, frameBuffer.size());
    std::vector<Bytes> slices((frameBuffer.size() + kSliceBytes - 1) / kSliceBytes);
    for (size_t index = 0; index < slices.size(); ++index) {
        const auto rest = frameBuffer.subspan(index * kSliceBytes);
        slice.fill(slices.size(), index, rest.first(std::min<size_t>(kSliceBytes, rest.size())));
        slices[index] = slice.toWire();
        qToLittleEndian(kSliceBytes, &slices[index][kSliceSizeOffset]);
    }
    return slices;
}

std::vector<Bytes> videoSeeds()
{
    return {
        asUnsteadySlices(encodeClip({32, 32}, AV_PIX_FMT_YUV420P)),
        asFrames(encodeClip({40, 24}, AV_PIX_FMT_YUV420P)),
        asFrames(encodeClip({2, 2}, AV_PIX_FMT_YUVJ420P, "cabac=0")),
        asFrames(encodeClip({48, 32}, AV_PIX_FMT_YUV420P, "interlaced=1:bframes=3:b-adapt=0:slices=2")),
        asFrames(encodeClip({64, 48}, AV_PIX_FMT_YUV420P, "bframes=0:slices=3")),
        asFrames(withParameterSetsApart(encodeClip({40, 24}, AV_PIX_FMT_YUV420P))),
        asFrames(encodeClip({34, 17}, AV_PIX_FMT_YUV422P10)),
        asFrames(encodeClip({33, 17}, AV_PIX_FMT_YUV444P, "keyint=3")),
        asFrames(encodeClip({24, 16}, AV_PIX_FMT_BGR0)),
        asFrames(encodeClip({16, 16}, AV_PIX_FMT_GRAY8)),
        asHostileSlices(6978, 200), // The most that passes the cap of a frame's size.
        asHostileSlices(4, 400),
        stallingKeyFrameSeed(),
        largeDamagedPicturesSeed(),
        badScalingListSeed(),
        keptParameterSetsSeed(),
        damagedParameterSetSeed(),
        parameterSetIdFloodSeed(),
    };
}
