#include "video/codec/ParameterSets.h"
#include "support/Slices.h"

#include <gmock/gmock.h>

TEST(ParameterSets, KeepsTheLatestOfEachIdSequenceParameterSetsFirst)
{
    // A unit's id is the first number behind its header, a sequence parameter set's after three more bytes.
    const QByteArray sequence0 = QByteArray::fromHex("000000016742001eab");
    const QByteArray sequence0Again = QByteArray::fromHex("000000016742001fab");
    const QByteArray sequence1 = QByteArray::fromHex("000000016742001e40");
    const QByteArray picture0 = QByteArray::fromHex("0000000168ce3880");
    const QByteArray picture300 = QByteArray::fromHex("00000168009680");

    struct Step {
        const char* name;
        QByteArray accessUnit;
        bool parameterSets;
        bool slices;
        QByteArray kept;
    };
    const Step steps[] = {
        {"a key frame", sequence0 + picture0 + QByteArray::fromHex("0000016588"), true, true,
         sequence0 + picture0},
        {"a P frame", QByteArray::fromHex("000001419a"), false, true, sequence0 + picture0},
        {"sequence 0 anew", sequence0Again, true, false, sequence0Again + picture0},
        {"an id that no decoder takes", picture300, true, false, sequence0Again + picture0},
        {"sequence 1 after a picture parameter set", picture0.mid(1) + sequence1, true, false,
         sequence0Again + sequence1 + picture0},
    };
    ParameterSets sets;
    for (const Step& step : steps) {
        const ParameterSets::Contents contents = sets.take(bytesOf(step.accessUnit));
        EXPECT_EQ(contents.parameterSets, step.parameterSets) << step.name;
        EXPECT_EQ(contents.slices, step.slices) << step.name;
        const std::vector<uint8_t> kept = sets.annexB();
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(kept.data()), static_cast<int>(kept.size())).toHex(),
            step.kept.toHex())
            << step.name;
    }
    sets.clear();
    EXPECT_TRUE(sets.annexB().empty());
}
