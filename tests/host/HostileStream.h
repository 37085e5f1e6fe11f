#pragma once

#include <QByteArray>
#include <QList>

/// What a hostile peer may send to make every viewer's processor busy for next to nothing: a key frame of a
/// sequence parameter set for 4096 x 4096, a picture parameter set and the first 12 bytes of an IDR slice,
/// then frames of 6 bytes of a P slice, as the x264 encoder began them. FFmpeg would fill in every picture.
/// One group of `frames` access units.
inline QList<QByteArray> hostileStream(int frames = 60)
{
    QList<QByteArray> units{QByteArray::fromHex("000001 6742c03cda004000201b0110000003001000000301e8f08042a0"
                                                "000001 68ce0fc8 000001 6588843a0c6001e202215c21")};
    while (units.size() < frames)
        units.append(QByteArray::fromHex("000001 419a20ebc330"));
    return units;
}

namespace hostile {

/// Writes the fields of a NAL unit's payload, bit by bit, and escapes what would read as a start code.
class UnitWriter {
public:
    explicit UnitWriter(uint8_t header) { m_unit.append(header); }

    UnitWriter& bits(uint32_t value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit) {
            if (m_bitCount % 8 == 0)
                m_payload.append('\0');
            if (value >> bit & 1)
                m_payload.back() = static_cast<char>(m_payload.back() | 0x80 >> m_bitCount % 8);
            ++m_bitCount;
        }
        return *this;
    }

    /// Exp-Golomb, as H.264 writes its unsigned numbers.
    UnitWriter& number(uint32_t value)
    {
        const uint64_t coded = uint64_t{value} + 1;
        const int width = 64 - __builtin_clzll(coded);
        return bits(0, width - 1).bits(static_cast<uint32_t>(coded), width);
    }

    /// Behind a start code of three bytes, with the stop bit, then filler up to `unitBytes` in all.
    QByteArray unit(int unitBytes = 0)
    {
        bits(1, 1);
        while (m_bitCount % 8 != 0)
            bits(0, 1);
        QByteArray unit = QByteArray::fromHex("000001") + m_unit;
        int zeros = 0;
        for (const char byte : std::as_const(m_payload)) {
            if (zeros >= 2 && static_cast<uint8_t>(byte) <= 3) {
                unit.append('\3');
                zeros = 0;
            }
            unit.append(byte);
            zeros = byte == 0 ? zeros + 1 : 0;
        }
        if (unit.size() < unitBytes)
            unit.append(QByteArray(unitBytes - unit.size(), '\xaa'));
        return unit;
    }

private:
    QByteArray m_unit;
    QByteArray m_payload;
    int m_bitCount = 0;
};

/// A constrained baseline sequence parameter set of 64 x 64, which FFmpeg takes whole.
inline QByteArray sequenceParameterSet(uint32_t id, int unitBytes = 0)
{
    constexpr uint32_t kBaseline = 66;
    constexpr uint32_t kConstrained = 0xC0;
    constexpr uint32_t kLevel = 30;
    constexpr uint32_t kMacroblocksMinusOne = 3;
    return UnitWriter(0x67)
        .bits(kBaseline, 8)
        .bits(kConstrained, 8)
        .bits(kLevel, 8)
        .number(id)
        .number(0) // log2_max_frame_num_minus4
        .number(2) // pic_order_cnt_type: none in the slices
        .number(1) // max_num_ref_frames
        .bits(0, 1)
        .number(kMacroblocksMinusOne)
        .number(kMacroblocksMinusOne)
        .bits(1, 1) // frame_mbs_only_flag
        .bits(1, 1) // direct_8x8_inference_flag
        .bits(0, 2) // no cropping, no VUI
        .unit(unitBytes);
}

inline QByteArray pictureParameterSet(uint32_t id, uint32_t sequenceId, int unitBytes = 0)
{
    return UnitWriter(0x68)
        .number(id)
        .number(sequenceId)
        .bits(0, 2) // CAVLC, no bottom-field order
        .number(0)  // one slice group
        .number(0)  // references in list 0
        .number(0)  // and in list 1
        .bits(0, 3) // no weighted prediction
        .bits(7, 3) // the initial QP, QS and chroma offsets, 0 each
        .bits(0, 3) // no deblocking control, constrained intra or redundant pictures
        .unit(unitBytes);
}

/// An IDR slice that names `pictureId` and whose first macroblock has a type that no I slice has.
inline QByteArray failingKeySlice(uint32_t pictureId)
{
    constexpr uint32_t kISlice = 7;
    constexpr uint32_t kNoSuchMacroblockType = 30;
    return UnitWriter(0x65)
        .number(0) // first_mb_in_slice
        .number(kISlice)
        .number(pictureId)
        .bits(0, 4) // frame_num
        .number(0)  // idr_pic_id
        .bits(0, 2) // dec_ref_pic_marking
        .bits(1, 1) // slice_qp_delta 0
        .number(kNoSuchMacroblockType)
        .unit();
}

constexpr uint32_t kSequenceIds = 32;
constexpr uint32_t kPictureIds = 256;

/// What a decoder could keep of a peer's parameter sets: every id, `unitBytes` each, in `packets` packets
/// that each end in a key slice that fails, and then `keySlices` packets of a key slice that fails.
inline QList<QByteArray> parameterSetFill(int unitBytes = 4096, int packets = 10, int keySlices = 50)
{
    QList<QByteArray> sets;
    for (uint32_t id = 0; id < kSequenceIds; ++id)
        sets.append(sequenceParameterSet(id, unitBytes));
    for (uint32_t id = 0; id < kPictureIds; ++id)
        sets.append(pictureParameterSet(id, id % kSequenceIds, unitBytes));

    QList<QByteArray> units;
    for (int packet = 0; packet < packets; ++packet) {
        QByteArray unit;
        for (int at = packet * sets.size() / packets; at < (packet + 1) * sets.size() / packets; ++at)
            unit += sets[at];
        units.append(unit + failingKeySlice(0));
    }
    for (int slice = 0; slice < keySlices; ++slice)
        units.append(failingKeySlice(0));
    return units;
}

/// Packets that each bring a sequence and a picture parameter set of a new id, and a key slice on them that
/// fails.
inline QList<QByteArray> parameterSetIdFlood(int packets, int unitBytes = 4096)
{
    QList<QByteArray> units;
    for (int packet = 0; packet < packets; ++packet) {
        const uint32_t sequenceId = packet % kSequenceIds;
        const uint32_t pictureId = packet % kPictureIds;
        units.append(sequenceParameterSet(sequenceId, unitBytes) +
                     pictureParameterSet(pictureId, sequenceId, unitBytes) + failingKeySlice(pictureId));
    }
    return units;
}

} // namespace hostile
