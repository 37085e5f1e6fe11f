/*
 * Drives the mixer that instance() hands out with inputs of constant value, and the static
 * registry that routes network packets to receivers. An input joins in its constructor and leaves
 * in its destructor, so the scope of a variable decides who takes part in a mix. The tests mix by
 * hand through mixChunks() or mix(), which lead to read_frame() on the inputs. The mixer outlives
 * each test, so whatever a test leaves in it is still there for the next.
 */
#include "audio/engine/mix/ZavAudioMixer.h"

#include "AudioPlayer.h"
#include "Mixing.h"
#include "ZavMediaProtocol.h"
#include "core/LogThrottle.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

#include <future>

using namespace testing;

namespace {

ZavAudioMixer& mixer()
{
    return *ZavAudioMixer::instance();
}

/// In the mixer for as long as it exists.
struct ConstantInput final : MixerInput {
    explicit ConstantInput(std::optional<int16_t> value = std::nullopt)
        : value(value)
    {
        mixer().add_player(this);
    }
    ~ConstantInput() { mixer().remove_player(this); }

    // The chunk is filled even when the result says there is nothing, so a mixer that ignored
    // false would let 12345 into its sum. onRead runs inside the mixer's call, which lets a test
    // change or block the mixer from there.
    bool read_frame(PlayoutChunk& chunk) override
    {
        ++reads;
        chunk.fill(value.value_or(12345));
        if (onRead)
            onRead();
        return value.has_value();
    }

    std::optional<int16_t> value;
    std::function<void()> onRead;
    int reads = 0;
};

struct Receiver final : RemoteAudioReceiver {
    void feed_audio_data(uint32_t seq, std::span<const uint8_t> packet) override
    {
        // Number and payload become one word: packet "a" with number 1 is "1a".
        got.push_back(std::to_string(seq) + std::string(packet.begin(), packet.end()));
    }
    std::vector<std::string> got;
};

} // namespace

TEST(ZavAudioMixer, PassesOnePlayerUnchangedAndLeavesOutThoseWithNothing)
{
    const ConstantInput starved;
    {
        const ConstantInput loud(32000);
        // With the 12345 of the starved input added, this would be a sum of 44345.
        EXPECT_THAT(mixChunks(2), Each(32000));

        MixFrame frame;
        mixer().mix(frame);
        EXPECT_NEAR(rms(frame.farEnd), 32000, 50);
    }
    EXPECT_THAT(mixChunks(1), Each(0));
}

TEST(ZavAudioMixer, LimitsASumAlongItsKneeCurve)
{
    // In rising order, since the limiter is slow to let go.
    const std::pair<int, int> sumAndOutput[] = {{3000, 3000},     {30000, 28500}, {36000, 29500},
                                                {-39999, -30000}, {56001, 31000}, {90000, 28000}};
    std::array<ConstantInput, 3> inputs;
    for (const auto& [sum, output] : sumAndOutput) {
        for (ConstantInput& input : inputs)
            input.value = sum / 3;
        const Samples mixed = mixChunks(2);
        EXPECT_NEAR(mixed.back(), output, 2) << sum;
        // Cut to 16 bits, 36000 would be -29536, so the sign of the first sample gives a wrap
        // away.
        EXPECT_EQ(mixed.front() > 0, sum > 0) << "wrapped around at " << sum;
    }

    for (ConstantInput& input : inputs)
        input.value = 1000;
    // The 90000 before still holds the gain down, to about 28000 / 89150 = 0.314, so 3000 comes
    // out near 942. After 1400 more chunks the gain is back at one.
    EXPECT_NEAR(mixChunks(10).back(), 3000.0 * 28000 / 89150, 5);
    EXPECT_NEAR(mixChunks(1400).back(), 3000, 2);

    // Another number of players has a limiter of its own, which fades in.
    inputs[0].value.reset();
    // Input 0 stays in the mixer but returns false, so the other two make a sum of 2000, and
    // integer division gives a first sample of 62.
    EXPECT_EQ(mixChunks(1).front(), 2000 / 32);
}

TEST(ZavAudioMixer, TakesEachPlayerOnceAndNoMoreThan31)
{
    const LogCapture log;
    std::array<ConstantInput, 32> inputs;
    // The mixer is full by now and already holds this input, so the call must neither add it twice
    // nor be logged as an overflow.
    mixer().add_player(inputs.data());
    for (ConstantInput& input : inputs)
        input.value = 100;

    // 31 times 100. The last input was turned away in its constructor, yet its destructor calls
    // remove_player(), which must therefore accept a player the mixer does not hold.
    EXPECT_NEAR(mixChunks(2).back(), 3100, 1);
    EXPECT_EQ(inputs.back().reads, 0);
    EXPECT_EQ(log.count("mixer player is overflow!"), 1);
}

TEST(ZavAudioMixer, PlayersMayComeAndGoFromInsideAMix)
{
    std::array<ConstantInput, 5> inputs;
    std::optional<ConstantInput> newcomer;
    // Runs within input 1's own call, so removing that input must not wait for the call to end.
    inputs[1].onRead = [&] {
        for (const int leaving : {0, 1, 3})
            mixer().remove_player(&inputs[leaving]);
        newcomer.emplace();
    };
    mixChunks(2);

    const auto reads = [](int count) { return Field(&ConstantInput::reads, count); };
    // Input 0 had its turn before it was removed, input 3 lost its turn in the same chunk, and
    // inputs 2 and 4 got both chunks. The newcomer is first read in the second one.
    EXPECT_THAT(inputs, ElementsAre(reads(1), reads(1), reads(2), reads(0), reads(2)));
    EXPECT_EQ(newcomer->reads, 1);
}

TEST(ZavAudioMixer, RemovalWaitsForThatPlayersCallAndNoOther)
{
    ConstantInput busy;
    ConstantInput other;
    std::promise<void> entered;
    std::promise<void> mayLeave;
    // A promise can be set only once, so this may run only once, hence the single chunk below.
    busy.onRead = [&] {
        entered.set_value();
        mayLeave.get_future().wait();
    };
    const auto mixing = std::async(std::launch::async, mixChunks, 1);
    entered.get_future().wait();

    // Has to return while the other call still blocks the mix: mayLeave is set further down, so
    // waiting for the whole mix would hang the test.
    mixer().remove_player(&other);
    const auto removal = std::async(std::launch::async, [&] { mixer().remove_player(&busy); });
    EXPECT_EQ(removal.wait_for(100ms), std::future_status::timeout);
    // The futures of std::async wait in their destructors. Declared last, they end before the
    // promises and inputs their threads use.
    mayLeave.set_value();
}

TEST(RemoteAudioRegistry, DeliversByKindClassroomAndUser)
{
    Receiver webcam;
    Receiver screen;
    Receiver negative;
    Receiver refused;
    ZavAudioMixer::register_network_player(&webcam, AUDIO_REMOTE_WEBCAM, 1, 2);
    ZavAudioMixer::register_network_player(&screen, AUDIO_REMOTE_SCREEN, 1, 2);
    // In 64 bits -2 is UINT64_MAX - 1, the number it is fed under below.
    ZavAudioMixer::register_network_player(&negative, AUDIO_REMOTE_WEBCAM, 1, -2);
    ZavAudioMixer::register_network_player(&refused, AUDIO_REMOTE_WEBCAM, 1, -1);

    const LogCapture log;
    ZavMediaProtocol::feedWebcamAudio(1, 2, 1, "a", 1);
    ZavMediaProtocol::feedScreenAudio(1, 2, 2, "b", 1);
    ZavMediaProtocol::feedWebcamAudio(1, UINT64_MAX - 1, 3, "c", 1);
    // Cut to 32 bits, 0x100000002 would pass for 2 and 0xFFFFFFFE for -2. UINT64_MAX is the -1
    // that was refused.
    for (const uint64_t stranger : {uint64_t{3}, uint64_t{0x100000002}, uint64_t{0xFFFFFFFE}, UINT64_MAX}) {
        ZavMediaProtocol::feedWebcamAudio(1, stranger, 4, "d", 1);
        ZavMediaProtocol::feedScreenAudio(stranger, 2, 4, "d", 1);
    }
    ZavMediaProtocol::feedWebcamAudio(1, 2, 5, nullptr, 1);
    ZavMediaProtocol::feedScreenAudio(1, 2, 6, "e", 0x80000000);

    EXPECT_THAT(webcam.got, ElementsAre("1a"));
    EXPECT_THAT(screen.got, ElementsAre("2b"));
    EXPECT_THAT(negative.got, ElementsAre("3c"));
    EXPECT_THAT(refused.got, IsEmpty());
    EXPECT_LE(log.count("not found, UID"), 1) << "a peer can send them at any rate";
    EXPECT_TRUE(log.contains("data is null") && log.contains("invalid length"));
}

TEST(RemoteAudioRegistry, LogsWhatAPeerCausesAtWillOnceASecondAtMost)
{
    // So that what the tests before logged is more than a second old.
    std::this_thread::sleep_for(std::chrono::milliseconds(LogThrottle::kIntervalMs));
    const LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t number = 0; number < 10'000; ++number) {
        ZavMediaProtocol::feedWebcamAudio(1, 9, number, "d", 1);
        ZavMediaProtocol::feedWebcamAudio(1, 9, number, "", 0);
    }
    // One line at the start and one for each full second after it: a run of 2.4 s may log three.
    const auto lines =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count() +
        1;

    for (const auto& [text, pattern] :
         {std::pair{"not found", R"(not found, UID 9( \([0-9]+ times\))?)"},
          {"invalid length",
           R"(\[ZavAudioMixer::feed_webcam_audio\] invalid length of data: 0( \([0-9]+ times\))?)"}}) {
        const QStringList logged = log.lines().filter(text);
        ASSERT_FALSE(logged.isEmpty()) << text;
        EXPECT_LE(logged.size(), lines) << text;
        EXPECT_THAT(logged.front().toStdString(), MatchesRegex(pattern));
    }
}

TEST(RemoteAudioRegistry, APlayerThatLeavesNeverRemovesItsSuccessor)
{
    Receiver first;
    Receiver second;
    ZavAudioMixer::register_network_player(&first, AUDIO_REMOTE_WEBCAM, 1, 2);
    ZavAudioMixer::register_network_player(&second, AUDIO_REMOTE_WEBCAM, 1, 2);
    // The second receiver has taken over the same place, so this must leave it there.
    ZavAudioMixer::unregister_network_player(&first);
    ZavMediaProtocol::feedWebcamAudio(1, 2, 1, "a", 1);
    ZavAudioMixer::unregister_network_player(&second);
    ZavMediaProtocol::feedWebcamAudio(1, 2, 2, "b", 1);

    EXPECT_THAT(first.got, IsEmpty());
    EXPECT_THAT(second.got, ElementsAre("1a"));
}
