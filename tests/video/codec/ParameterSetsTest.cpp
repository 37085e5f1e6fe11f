/*
 * Feeds one set of parameter set units after another into a single ParameterSets and compares what
 * it then holds with an expected list, byte for byte. The steps form one history: each starts from
 * what the steps before it left behind, so neither their order nor their contents can change
 * alone. The expected lists show the order of use, with each sequence set ahead of the picture
 * sets that refer to it.
 */
#include "video/codec/ParameterSets.h"
#include "host/HostileStream.h"
#include "support/Slices.h"

#include <gmock/gmock.h>

namespace {

using hostile::failingKeySlice;
using hostile::pictureParameterSet;
using hostile::sequenceParameterSet;

/// As a decoder's extra data holds units: behind start codes of four bytes.
QByteArray extraDataOf(const QList<QByteArray>& units)
{
    QByteArray bytes;
    // One zero byte is put before each unit, so a unit has to bring a start code of three bytes
    // itself to end up behind one of four.
    for (const QByteArray& unit : units)
        bytes += '\0' + unit;
    return bytes;
}

} // namespace

TEST(ParameterSets, KeepsTheLatestOfAFewIdsThoseThatSlicesReferToLastFirst)
{
    const QByteArray sequence0 = sequenceParameterSet(0);
    const QByteArray sequence0Again = sequenceParameterSet(0, 40);
    const QByteArray sequence1 = sequenceParameterSet(1);
    const QByteArray picture0 = pictureParameterSet(0, 0);
    const QByteArray picture1 = pictureParameterSet(1, 1);
    const QByteArray picture2 = pictureParameterSet(2, 0);
    const QByteArray picture3 = pictureParameterSet(3, 0);
    const QByteArray picture4 = pictureParameterSet(4, 0);

    struct Step {
        const char* name;
        QByteArray accessUnit;
        bool parameterSets;
        bool slices;
        QList<QByteArray> kept;
    };
    // A set that is refused still counts as a parameter set in the returned contents, but leaves
    // the kept list as it was. Sending sequence 0 again replaces its bytes and keeps picture set
    // 0.
    const Step steps[] = {
        {"a key frame", sequence0 + picture0 + failingKeySlice(0), true, true, {sequence0, picture0}},
        {"a picture", failingKeySlice(0), false, true, {sequence0, picture0}},
        {"sequence 0 anew", sequence0Again, true, false, {sequence0Again, picture0}},
        {"an id that no decoder takes", pictureParameterSet(300, 0), true, false, {sequence0Again, picture0}},
        {"a set larger than any honest one",
         pictureParameterSet(5, 0, ParameterSets::kMostBytes + 1),
         true,
         false,
         {sequence0Again, picture0}},
        {"a second pair", sequence1 + picture1, true, false, {sequence1, picture1, sequence0Again, picture0}},
        {"a picture of the first",
         failingKeySlice(0),
         false,
         true,
         {sequence0Again, picture0, sequence1, picture1}},
        // The second pair's picture set has been used least lately.
        {"more picture sets than are kept",
         picture2 + picture3 + picture4,
         true,
         false,
         {sequence0Again, picture4, picture3, picture2, picture0, sequence1}},
    };
    ParameterSets sets;
    for (const Step& step : steps) {
        const ParameterSets::Contents contents = sets.take(bytesOf(step.accessUnit));
        EXPECT_EQ(contents.parameterSets, step.parameterSets) << step.name;
        EXPECT_EQ(contents.slices, step.slices) << step.name;
        const std::vector<uint8_t> kept = sets.annexB();
        // Hexadecimal text makes a mismatch readable in the test's output, as the bytes themselves
        // are binary.
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(kept.data()), static_cast<int>(kept.size())).toHex(),
            extraDataOf(step.kept).toHex())
            << step.name;
    }
    sets.clear();
    EXPECT_TRUE(sets.annexB().empty());
}
