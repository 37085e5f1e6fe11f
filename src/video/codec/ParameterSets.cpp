/*
 * Collects parameter sets from access units and writes them out in an order that a newly opened
 * decoder can take. The units that carry ids go from take to note, which stores a set through keep
 * or marks the one that a slice uses. The running count m_uses is shared by both kinds and ranks
 * the kept sets, for replacement as well as for the order in annexB.
 */
#include "video/codec/ParameterSets.h"

#include "video/transport/H264.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::array<uint8_t, 4> kLongStartCode{0, 0, 0, 1};
/// What `h264::NalUnit` begins with, before its header.
constexpr size_t kShortStartCodeBytes = 3;

} // namespace

ParameterSets::Contents ParameterSets::take(std::span<const uint8_t> accessUnit)
{
    Contents contents;
    for (const h264::NalUnit& unit : h264_nal_units(accessUnit)) {
        contents.slices = contents.slices || unit.holdsSlices();
        contents.parameterSets = contents.parameterSets || unit.isParameterSet();
        if (const std::optional<h264::Ids> ids = h264::idsOf(unit))
            note(unit, *ids);
    }
    return contents;
}

void ParameterSets::note(const h264::NalUnit& unit, const h264::Ids& ids)
{
    const std::span<const uint8_t> bytes = unit.trimmed();
    // A set above the size limit matches no branch and is dropped, so an earlier one of its id
    // stays; take still reports it in its contents.
    if (unit.type() == h264::kSequenceParameterSet && bytes.size() <= kMostBytes)
        keep(m_sequence, ids.sequence, ids.sequence, bytes);
    else if (unit.type() == h264::kPictureParameterSet && bytes.size() <= kMostBytes)
        keep(m_picture, ids.picture, ids.sequence, bytes);
    else if (unit.holdsSlices())
        use(ids.picture);
}

void ParameterSets::keep(std::vector<Kept>& kind, uint32_t id, uint32_t sequenceId,
                         std::span<const uint8_t> unit)
{
    auto kept = std::ranges::find(kind, id, &Kept::id);
    // A known id is overwritten in place. With four kept, a new id takes the entry with the lowest
    // lastUse: of 3, 9, 5 and 7, the one with 3 goes.
    if (kept == kind.end() && kind.size() < kMostKept)
        kept = kind.emplace(kind.end());
    else if (kept == kind.end())
        kept = std::ranges::min_element(kind, {}, &Kept::lastUse);
    kept->id = id;
    kept->sequenceId = sequenceId;
    kept->lastUse = ++m_uses;
    kept->unit.assign(kLongStartCode.begin(), kLongStartCode.end());
    kept->unit.insert(kept->unit.end(), unit.begin() + kShortStartCodeBytes, unit.end());
}

void ParameterSets::use(uint32_t pictureId)
{
    const auto picture = std::ranges::find(m_picture, pictureId, &Kept::id);
    if (picture == m_picture.end())
        return;
    picture->lastUse = ++m_uses;
    // The sequence set gets the same count as the picture set, so the two age together.
    const auto sequence = std::ranges::find(m_sequence, picture->sequenceId, &Kept::id);
    if (sequence != m_sequence.end())
        sequence->lastUse = m_uses;
}

std::vector<uint8_t> ParameterSets::annexB() const
{
    // FFmpeg stops reading extra data at the first set that it cannot take, so each picture parameter set
    // follows the sequence parameter set that it builds on, and those used last come first.
    const auto latestFirst = [](std::vector<Kept> kind) {
        std::ranges::sort(kind, std::greater(), &Kept::lastUse);
        return kind;
    };
    std::vector<Kept> sequences = latestFirst(m_sequence);
    std::vector<uint8_t> bytes;
    const auto append = [&bytes](std::vector<uint8_t>& unit) {
        bytes.insert(bytes.end(), unit.begin(), unit.end());
        // Emptied, so a sequence set that two picture sets share is written once: the second
        // append adds nothing. These are copies, and the kept sets stay whole.
        unit.clear();
    };
    for (Kept& picture : latestFirst(m_picture)) {
        const auto sequence = std::ranges::find(sequences, picture.sequenceId, &Kept::id);
        if (sequence != sequences.end())
            append(sequence->unit);
        append(picture.unit);
    }
    // Those already written are empty by now, so this adds just the sets that no kept picture set
    // builds on.
    for (Kept& sequence : sequences)
        append(sequence.unit);
    return bytes;
}

void ParameterSets::clear()
{
    m_sequence.clear();
    m_picture.clear();
}
