/*
 * Tests how the microphone and speaker controls are found on a sound card, and how the manager
 * then uses them. Made-up cards replace the scripted ones by device id, and their values record
 * what has been written. Opening a device runs the search and keeps its result, so a card has to
 * be described before it is opened, and opened again after a change. Other tests shift the device
 * numbers or reopen from one thread while another reads and writes.
 */
#include "audio/devices/wave/AudioMixerManager.h"

#include "support/LogCapture.h"
#include "support/ScriptedSoundSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace {

using enum SoundControl::Kind;
using enum SoundLine::Kind;
using Values = std::map<uint32_t, std::vector<uint32_t>>;

/// A sound card of the test's design. A control without an entry in `values` can't be read.
struct OddMixer : SoundMixer {
    std::vector<SoundLine> lines;
    Values values;

    std::vector<SoundLine> destinations() const override { return lines; }

    // Gives back a copy, so later writes do not change a list that was already read.
    std::optional<std::vector<uint32_t>> read(uint32_t id) override
    {
        return values.contains(id) ? std::optional(values[id]) : std::nullopt;
    }

    bool write(uint32_t id, uint32_t value) override
    {
        // Makes the control readable from then on and replaces a list of several values by a
        // single one. No range is checked here, so a level out of range would show up in `values`.
        values[id] = {value};
        return true;
    }
};

struct SystemWithOddMixers : ScriptedSoundSystem {
    /// Null for a mixer that answers nothing.
    std::map<std::string, std::shared_ptr<OddMixer>> oddMixers;

    OddMixer& describe(const std::string& id, std::vector<SoundLine> lines, Values values = {})
    {
        // Describing an id again puts a new mixer in place of the old one. A reference from an
        // earlier call dangles once nobody else holds the old mixer.
        OddMixer& mixer = *(oddMixers[id] = std::make_shared<OddMixer>());
        mixer.lines = std::move(lines);
        mixer.values = std::move(values);
        return mixer;
    }

    std::shared_ptr<SoundMixer> mixer(SoundFlow flow, const std::string& id) override
    {
        // contains() tells a null entry, which is returned as it is, from an id that was never
        // described, which gets the scripted mixer.
        return oddMixers.contains(id) ? oddMixers[id] : SoundSystem::mixer(flow, id);
    }
};

/// A volume, a mute and a switch, with the ids `first`, `first` + 1 and `first` + 2.
std::vector<SoundControl> strip(uint32_t first, SoundControl::Kind switchKind = OnOff)
{
    // The volume runs from 100 to 300, so a level of 0.5 is 200 on the card.
    return {{Volume, first, "Volume", 100, 300}, {Mute, first + 1}, {switchKind, first + 2}};
}

std::vector<SoundControl> mux(uint32_t items)
{
    // The id is 1, so the selection is given in the card's values under 1, one number for each
    // item.
    return {{.kind = Mux, .id = 1, .items = items}};
}

SoundLine disconnected(SoundLine line)
{
    line.isDisconnected = true;
    return line;
}

SoundLine inactive(SoundLine line)
{
    line.isActive = false;
    return line;
}

struct SearchCase {
    const char* name;
    std::vector<SoundLine> lines;
    /// The ids of the volume, mute and on/off controls; 0 for none.
    std::array<DWORD, 3> expected;
    Values values = {};
};

// A missing control becomes 0, so the ids in the search cases start above 0 to stay distinct from
// it.
std::array<DWORD, 3> controlsOf(const MixerLineState& state)
{
    return {state.volume.value_or(0), state.mute.value_or(0), state.onOff.value_or(0)};
}

class MixerTest : public testing::Test {
protected:
    static constexpr uint16_t kFirst = 0;

    SoundVolume microphone(const std::string& id) { return *system.volume(VolumeOf::Microphone, id); }

    /// Runs `use` on another thread while this one runs `reopen`, each at least `times` times.
    static void whileReopening(const std::function<void()>& reopen, const std::function<void()>& use,
                               int times = 200)
    {
        // Declared before the thread, whose destructor asks it to stop and joins it. So the
        // counter outlives its last use.
        std::atomic<int> uses = 0;
        const std::jthread user([&](const std::stop_token& stop) {
            for (; !stop.stop_requested(); ++uses)
                use();
        });
        // Goes on until both sides have had their rounds, since either thread may be the slower
        // one.
        for (int round = 0; round < times || uses < times; ++round)
            reopen();
    }

    SystemWithOddMixers system;
    AudioMixerManager manager;
};

TEST_F(MixerTest, FindsTheMicrophoneControlsWhereverACardKeepsThem)
{
    // The ids show where a control was found: 10 to 12, 20 to 22 and 30 to 32. The fourth source
    // is bare. Without a MUX the third source's volume and mute (30, 31) win over the first's,
    // while the on/off control stays at 12, because 32 is only a Boolean.
    const std::vector<SoundLine> four{{Microphone, strip(10)},
                                      {LineIn, strip(20, Loudness)},
                                      {Microphone, strip(30, Boolean)},
                                      {Microphone}};

    std::vector<SoundControl> manyControls;
    std::vector<SoundLine> manySources;
    for (uint32_t id = 100; id < 130; ++id) {
        manyControls.push_back({Volume, id});
        manySources.push_back({Microphone, {{Volume, id}}});
    }
    std::vector<uint32_t> manyItems(30);
    // Items run against the order of the sources: item 25 of 30 is source 29 - 25 = 4, whose
    // volume has the id 104.
    manyItems[25] = 1;

    // With four items, a 1 at item 2 selects source 3 - 2 = 1, the line-in with the ids 20 to 22,
    // and a 1 at item 0 selects the bare source 3. With five items, item 0 would be source 4,
    // which does not exist. If no item is selected, the first source is used.
    const SearchCase cases[] = {
        {"on the microphones, the last winning kind by kind", {{WaveIn, {}, four}}, {30, 31, 12}},
        {"behind a MUX, whose items run backwards",
         {{WaveIn, mux(4), four}},
         {20, 21, 22},
         {{1, {0, 0, 1, 0}}}},
        {"behind a MUX that selects nothing", {{WaveIn, mux(4), four}}, {10, 11, 12}, {{1, {0, 0, 0, 0}}}},
        {"nowhere when the MUX can't be read", {{WaveIn, mux(4), four}, {WaveIn, strip(40), {{LineIn}}}}, {}},
        {"on the next destination when the MUX selects a bare source",
         {{WaveIn, mux(4), four}, {WaveIn, strip(40), {{LineIn}}}},
         {40, 41, 42},
         {{1, {1, 0, 0, 0}}}},
        {"nowhere when the MUX selects a source that is not there",
         {{WaveIn, mux(5), four}},
         {},
         {{1, {1, 0, 0, 0, 0}}}},
        {"on a destination with one source", {{WaveIn, strip(40, Boolean), {four[0]}}}, {40, 41, 42}},
        {"nowhere with controls and several sources", {{WaveIn, strip(40), four}}, {}},
        {"past destinations that are of no use",
         {{Speakers, strip(50), {{WaveOut}}},
          {WaveIn, strip(60)},
          inactive({WaveIn, strip(70), {{LineIn}}}),
          disconnected({WaveIn, strip(80), {{LineIn}}}),
          {WaveIn, strip(40), {{LineIn}}}},
         {40, 41, 42}},
        {"among thirty controls", {{WaveIn, manyControls, {{LineIn}}}}, {129, 0, 0}},
        {"behind a MUX of thirty items", {{WaveIn, mux(30), manySources}}, {104, 0, 0}, {{1, manyItems}}},
    };
    for (const SearchCase& c : cases) {
        system.describe("mic", c.lines, c.values);
        // The speaker is mixer 0 and the microphone mixer 1.
        const MixerLineState state = findMicrophoneLine(MixerDevice(1));
        // Holds for the "nowhere" cases too: a line is reported, just without controls.
        EXPECT_TRUE(state.line) << c.name;
        EXPECT_EQ(controlsOf(state), c.expected) << c.name;
    }
}

TEST_F(MixerTest, TakesTheFirstSpeakerLineThatCanBeControlled)
{
    // The first line has no controls, the second no source, the third is disconnected and the
    // fourth records. The headphones are taken, ahead of the usable speakers after them. The last
    // 0 shows that the switch with id 42 is not reported for a speaker.
    system.describe("speaker", {{Speakers, {}, {{WaveOut}}},
                                {Speakers, strip(10)},
                                disconnected({Speakers, strip(20), {{WaveOut}}}),
                                {WaveIn, strip(30), {{LineIn}}},
                                {Headphones, strip(40), {{WaveOut}}},
                                {Speakers, strip(50), {{WaveOut}}}});
    EXPECT_EQ(controlsOf(findSpeakerLine(MixerDevice(0))), (std::array<DWORD, 3>{40, 41, 0}));
}

TEST_F(MixerTest, MapsVolumesOntoTheCardsRangeAndRefusesTheRest)
{
    OddMixer& card = system.describe("speaker", {{Speakers, strip(10), {{WaveOut}}}});
    ASSERT_EQ(manager.EnumerateSpeakers(), 0);
    ASSERT_EQ(manager.OpenSpeaker(kDefaultCommunicationDevice), 0);

    float volume = 1;
    // The card has no value for the volume yet, so reading fails, and the 1 in the variable is
    // overwritten with 0.
    EXPECT_EQ(manager.SpeakerVolume(&volume), -1);
    EXPECT_EQ(volume, 0);

    // 0.25 becomes 100 + 0.25 * 200 = 150, and reading turns it back into (150 - 100) / 200 =
    // 0.25, with no rounding error in these cases.
    for (const auto& [wanted, level] : {std::pair(0.0F, 100U), {1.0F, 300U}, {0.25F, 150U}}) {
        EXPECT_EQ(manager.SetSpeakerVolume(wanted), 0);
        EXPECT_EQ(card.values[10].at(0), level);
        EXPECT_EQ(manager.SpeakerVolume(&volume), 0);
        EXPECT_EQ(volume, wanted);
    }
    // NAN compares false with everything, so it takes a range check that does not let it through
    // by default. None of these values may reach the card, which stays at 150.
    for (const float wrong : {-0.1F, 1.1F, -5.0F, 1e30F, NAN})
        EXPECT_EQ(manager.SetSpeakerVolume(wrong), -1) << wrong;
    EXPECT_EQ(card.values[10].at(0), 150U);
}

TEST_F(MixerTest, BoostsWithTheOnOffControlWhereThereIsOne)
{
    ASSERT_EQ(manager.OpenMicrophone(kFirst), 0);
    bool flag = true;
    // Asking succeeds even when the answer is no; the return value and the flag say different
    // things.
    EXPECT_EQ(manager.MicrophoneBoostIsAvailable(&flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(manager.SetMicrophoneBoost(true), -1);

    OddMixer& card = system.describe("mic", {{WaveIn, strip(10), {{Microphone}}}});
    // The controls are searched for on opening, so the new card needs a second OpenMicrophone().
    ASSERT_EQ(manager.OpenMicrophone(kFirst), 0);
    EXPECT_EQ(manager.SetMicrophoneBoost(true), 0);
    // Compares the whole map: the boost wrote to control 12 and to nothing else.
    EXPECT_EQ(card.values, (Values{{12, {1}}}));
    EXPECT_EQ(manager.MicrophoneBoost(&flag), 0);
    EXPECT_TRUE(flag);
    // The microphone's volume is given in the card's own units, which end at 300 here.
    EXPECT_EQ(manager.SetMicrophoneVolume(301), -1);
}

TEST_F(MixerTest, OpensAMixerWithoutASpeakerLineOnlyAsTheDefaultAndTouchesNothingOnIt)
{
    // The ids start at 0 on purpose: a write to a control id left at zero would land in `values`
    // and be noticed.
    OddMixer& card = system.describe("speaker", {{WaveIn, strip(0), {{LineIn}}}});
    EXPECT_EQ(manager.EnumerateSpeakers(), -1);

    EXPECT_EQ(manager.OpenSpeaker(kDefaultDevice), 0);
    EXPECT_TRUE(manager.SpeakerIsInitialized());
    EXPECT_EQ(manager.SetSpeakerVolume(0.5), -1);
    EXPECT_EQ(manager.SetSpeakerMute(true), -1);
    EXPECT_TRUE(card.values.empty());

    // By number the same mixer is refused, and the speaker that was open before is closed as well,
    // so CloseSpeaker() has nothing left to close.
    EXPECT_EQ(manager.OpenSpeaker(kFirst), -1);
    EXPECT_FALSE(manager.SpeakerIsInitialized());
    EXPECT_EQ(manager.CloseSpeaker(), -1);
}

TEST_F(MixerTest, AMixerThatDoesNotAnswerInheritsNothingFromItsNeighbourOrAnEarlierSearch)
{
    system.plug(SoundFlow::Capture, "usb");
    ASSERT_EQ(manager.OpenMicrophone(uint16_t(1)), 0);
    system.oddMixers["usb"] = nullptr;
    // The open still succeeds, but the controls found by the first open must be gone, or the
    // volume would be reported as available.
    ASSERT_EQ(manager.OpenMicrophone(uint16_t(1)), 0);

    bool available = true;
    EXPECT_EQ(manager.MicrophoneVolumeIsAvailable(&available), 0);
    EXPECT_FALSE(available);
}

TEST_F(MixerTest, GivesUpOnMoreThanFortyMixers)
{
    // 38 more speakers, the first speaker and the microphone make exactly 40 mixers, which is
    // still allowed.
    for (int extra = 0; extra < 38; ++extra)
        system.plug(SoundFlow::Render, "speaker" + std::to_string(extra));
    EXPECT_EQ(manager.EnumerateMicrophones(), 0);

    system.plug(SoundFlow::Render, "one too many");
    EXPECT_EQ(manager.EnumerateSpeakers(), -1);
    EXPECT_EQ(manager.OpenMicrophone(kFirst), 0); // Mixer 40.
    // The microphone could be opened, but as the 41st mixer it has no controls to work with.
    EXPECT_EQ(manager.SetMicrophoneMute(true), -1);
    EXPECT_EQ(manager.CloseMicrophone(), 0);
}

TEST_F(MixerTest, StaysWithItsHardwareWhileTheNumbersShift)
{
    system.plug(SoundFlow::Capture, "usb");
    system.plug(SoundFlow::Capture, "webcam");
    system.acceptOnly("usb", {{44100, 2}}); // Not the format with which the manager looks for a mixer.
    ASSERT_EQ(manager.OpenMicrophone(uint16_t(1)), 0);

    // "usb" moves from number 1 to 0, and "webcam" becomes the default. The open microphone has to
    // remain "usb", even after the manager has counted the devices again.
    system.unplug("mic");
    system.setDefault(SoundFlow::Capture, "webcam");
    manager.EnumerateMicrophones();
    EXPECT_EQ(manager.SetMicrophoneMute(true), 0);
    EXPECT_TRUE(microphone("usb").isMuted);

    system.unplug("usb");
    // With its hardware gone the manager has to fail rather than mute whichever microphone took
    // over the number.
    EXPECT_EQ(manager.SetMicrophoneMute(true), -1);
    EXPECT_FALSE(microphone("webcam").isMuted);
}

TEST_F(MixerTest, AGetterMeetsAnOpenMixerOrAClosedOneButNothingBetween)
{
    const LogCapture log;
    const auto reopen = [&] {
        manager.OpenMicrophone(kFirst);
        manager.CloseMicrophone();
    };
    // The getter's result is not checked, since the mixer may be closed at that moment. A
    // half-open state would show up as an error in the log.
    whileReopening(reopen, [&] {
        bool muted = false;
        manager.MicrophoneMute(&muted);
        EXPECT_FALSE(muted);
    });
    EXPECT_FALSE(log.contains("failed"));
    EXPECT_FALSE(log.contains("not possible"));
}

TEST_F(MixerTest, ASpeakerLevelIsTakenAndGivenOnTheScaleOfOneMixer)
{
    // Scales apart, so that a level carried to the other card is refused there or reads beyond 1.0.
    system.plug(SoundFlow::Render, "usb");
    // The ranges are 100 to 300 and 1000 to 3000. A level of 300 lies below the second range, and
    // 1000 read on the first scale would give (1000 - 100) / 200 = 4.5.
    OddMixer& builtIn = system.describe("speaker", {{Speakers, strip(10), {{WaveOut}}}}, {{10, {100}}});
    OddMixer& usb = system.describe("usb", {{Speakers, {{Volume, 10, "Volume", 1000, 3000}}, {{WaveOut}}}},
                                    {{10, {1000}}});
    ASSERT_EQ(manager.EnumerateSpeakers(), 0);
    for (const auto& [number, card, loudest] : {std::tuple(0, &builtIn, 300U), {1, &usb, 3000U}}) {
        ASSERT_EQ(manager.OpenSpeaker(uint16_t(number)), 0);
        ASSERT_EQ(manager.SetSpeakerVolume(1.0), 0);
        ASSERT_EQ(card->values[10].at(0), loudest) << number;
        // Leaves both cards at the bottom of their range, so that a reading in the race below can
        // only be 0 or 0.5.
        ASSERT_EQ(manager.SetSpeakerVolume(0.0), 0);
    }

    const LogCapture log;
    int round = 0;
    // Alternates between speakers 1 and 0. `round` belongs to this thread alone and needs no lock.
    whileReopening([&] { manager.OpenSpeaker(uint16_t(++round % 2)); },
                   [&] {
                       EXPECT_EQ(manager.SetSpeakerVolume(0.5), 0);
                       float volume = -1;
                       EXPECT_EQ(manager.SpeakerVolume(&volume), 0);
                       // The speaker may change between the write and the read, so the 0 of a card
                       // that has not been written yet is as valid as 0.5.
                       EXPECT_TRUE(volume == 0.0F || volume == 0.5F) << volume;
                   },
                   1000);
    EXPECT_FALSE(log.contains("failed"));
}

TEST_F(MixerTest, DumpsEveryLineAndAtMostTwentyValuesOfAControl)
{
    // The MUX has 30 values, 20 of which are logged before the note about the rest. The mute and
    // the switch on the microphone have no value and so add nothing to the count of boolean
    // values.
    system.describe("mic", {{WaveIn, mux(30), {{Microphone, strip(10)}}}},
                    {{1, std::vector<uint32_t>(30)}, {10, {123}}});
    const LogCapture log;
    EXPECT_EQ(AudioMixerManager::EnumerateAll(), 0);

    for (const char* line : {"Mixer ID 1:", "0x4 (DST_SPEAKERS)", "0x1003 (SRC_MICROPHONE)",
                             " >> Control ID 12:", ": 123", "cMultipleItems > 20"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(log.count("boolean value"), 20 + 1); // And the speaker's mute.
}

} // namespace
