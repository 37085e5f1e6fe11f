#include "support/VoiceTest.h"

#include "support/Wait.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = kWireSampleRate;
constexpr int kBlocksBetweenBeeps = 100;     ///< 2 s.
constexpr auto kLongestDelay = 1900ms;       ///< Less than the time between two beeps.
constexpr size_t kOnsetWindow = kRate / 200; ///< 5 ms.
constexpr int kHostsDelayMs = 400;
/// How far a voice's delay may come back from where it was before a fault of the sound server.
constexpr int kMostDelayChangeMs = 50;

/// Silence, but for a beep of 100 ms every two seconds, fed at the pace of speech from a thread of its own.
/// It notes when it fed the first packet of each beep.
class BeepingSpeaker {
public:
    BeepingSpeaker(int cid, int uid, int seconds)
        : m_thread([this, cid, uid, seconds](const std::stop_token& stop) {
            Samples sound(seconds * kRate);
            const Samples beep = tone(1000, kRate, 0.1);
            const size_t every = kBlocksBetweenBeeps * kWireBlockSamples;
            for (size_t at = every / 2; at + beep.size() <= sound.size(); at += every)
                std::ranges::copy(beep, sound.begin() + at);
            const std::vector<WirePacket> packets = encodeForWire(sound);

            auto due = Clock::now();
            for (size_t i = 0; i < packets.size() && !stop.stop_requested(); ++i) {
                if (i % kBlocksBetweenBeeps == kBlocksBetweenBeeps / 2) {
                    const std::lock_guard lock(m_mutex);
                    m_beepsFed.push_back(Clock::now());
                }
                feedWebcamAudio(cid, uid, packets[i]);
                std::this_thread::sleep_until(due += 20ms);
            }
        })
    {
    }

    std::vector<Clock::time_point> beepsFed() const
    {
        const std::lock_guard lock(m_mutex);
        return m_beepsFed;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_beepsFed;
    std::jthread m_thread;
};

/// Hears the speaker and tells when it heard each sample: late by the probe's own latency, which is the same
/// for every output that it hears.
class TimedProbe {
public:
    /// Looks at how much has come so far. The earliest that the samples could have begun is when the first
    /// one was heard, so the more often this looks, the closer it comes.
    void look()
    {
        const auto heard = std::chrono::microseconds(m_probe.count() * 1'000'000 / kRate);
        m_began = std::min(m_began, Clock::now() - heard);
    }

    /// When the first beep heard between the two times began.
    std::optional<Clock::time_point> beepBetween(Clock::time_point from, Clock::time_point until) const
    {
        const auto indexAt = [this](Clock::time_point time) {
            return static_cast<size_t>(std::max<int64_t>(0, (time - m_began) * kRate / 1s));
        };
        const size_t first = indexAt(from);
        const Samples heard = m_probe.heard(first);
        const size_t end = std::min(heard.size(), indexAt(until) - first);
        for (size_t at = 0; at + kOnsetWindow <= end; at += kOnsetWindow) {
            if (rms(std::span(heard).subspan(at, kOnsetWindow)) > 2000)
                return m_began + std::chrono::microseconds((first + at) * 1'000'000 / kRate);
        }
        return std::nullopt;
    }

private:
    SoundProbe m_probe{"speaker.monitor", kRate};
    Clock::time_point m_began = Clock::time_point::max();
};

/// The median of the times from the feeding of a beep to its being heard, over three beeps in a row from the
/// first that is heard on; -1 when none is heard within ten beeps.
int64_t delayMs(const BeepingSpeaker& voice, TimedProbe& probe)
{
    std::vector<int64_t> delays;
    const size_t first = voice.beepsFed().size();
    for (size_t next = first; delays.size() < 3 && next < first + 10; ++next) {
        const bool hasPassed = waitUntil([&] {
            probe.look();
            const auto fed = voice.beepsFed();
            return fed.size() > next && Clock::now() > fed[next] + kLongestDelay;
        });
        if (!hasPassed)
            return -1;
        const Clock::time_point fed = voice.beepsFed()[next];
        if (const auto heard = probe.beepBetween(fed, fed + kLongestDelay))
            delays.push_back((*heard - fed) / 1ms);
        else if (!delays.empty())
            return -1;
    }
    if (delays.size() < 3)
        return -1;
    std::ranges::sort(delays);
    std::printf("delays of three beeps: %lld, %lld, %lld ms\n", static_cast<long long>(delays[0]),
                static_cast<long long>(delays[1]), static_cast<long long>(delays[2]));
    return delays[1];
}

class PlayoutDelay : public VoiceTest {
protected:
    /// Opens a player on the output that the settings choose.
    static AudioPlayerPtr<> openOn(const VoiceOutput& output)
    {
        output.start();
        return open(AUDIO_REMOTE_WEBCAM);
    }
};

TEST_F(PlayoutDelay, OfAPlayerThatPlaysByItselfIsThatOfTheMixer)
{
    TimedProbe probe;
    const auto delayOn = [&](const VoiceOutput& output) {
        const auto player = openOn(output);
        const BeepingSpeaker voice(kClassRoom, kRemoteUser, 20);
        const int64_t delay = delayMs(voice, probe);
        manager().stopPlayerAudio();
        return delay;
    };
    const int64_t mixerMs = delayOn(kWaveOut);
    const int64_t byItselfMs = delayOn(kOwnPlayout);
    std::printf("a beep heard after %lld ms through the mixer, %lld ms by itself\n",
                static_cast<long long>(mixerMs), static_cast<long long>(byItselfMs));
    ASSERT_GT(mixerMs, 0);
    ASSERT_GT(byItselfMs, 0);
    EXPECT_LE(byItselfMs, mixerMs + 25);
}

class OnEachOutput : public PlayoutDelay, public testing::WithParamInterface<VoiceOutput> {
protected:
    /// Measures the delay of a voice on the output, lets `fault` befall the sound server, and expects the
    /// delay to come back to what it was, and no less than what the host set.
    void expectTheDelayToComeBackAfter(const char* faults, const std::function<void()>& fault)
    {
        const auto player = openOn(GetParam());
        // Only the mixer's players are held back as the host says.
        manager().setAudioPlayerDelay(kHostsDelayMs);
        const BeepingSpeaker voice(kClassRoom, kRemoteUser, 60);
        std::optional<TimedProbe> probe(std::in_place);
        const int64_t firstMs = delayMs(voice, *probe);
        ASSERT_GT(firstMs, 0);

        probe.reset();
        fault();
        probe.emplace();
        const int64_t afterMs = delayMs(voice, *probe);
        std::printf("a beep heard after %lld ms, and after %s %lld ms\n", static_cast<long long>(firstMs),
                    faults, static_cast<long long>(afterMs));
        // Each new stream starts a little apart from the last: after three restarts on a busy machine the
        // delay has been seen up to 45 ms off, where a path that kept what it could not play was 80 ms and
        // more late, and one that gave up too much fell by hundreds.
        EXPECT_NEAR(afterMs, firstMs, kMostDelayChangeMs);
        EXPECT_GE(afterMs, kHostsDelayMs);
    }
};

INSTANTIATE_TEST_SUITE_P(PlayoutDelay, OnEachOutput, eachVoiceOutput(), nameOf);

TEST_P(OnEachOutput, ComesBackAfterTheSoundServerStartedAgainThreeTimes)
{
    expectTheDelayToComeBackAfter("three restarts of the sound server", [this] {
        for (int restart = 0; restart < 3; ++restart) {
            server.kill();
            runEventsFor(2s);
            server.start();
            runEventsFor(3s);
        }
    });
}

TEST_P(OnEachOutput, ComesBackAfterTheSoundServerStoodStillForMomentsShorterThanItsGrace)
{
    // Each stop is too short for the output to be taken as gone, as when a busy machine holds up its sound
    // server, and all of them together would make the voice late by half a second.
    expectTheDelayToComeBackAfter("five stops of the sound server", [this] {
        for (int stop = 0; stop < 5; ++stop) {
            server.freeze();
            std::this_thread::sleep_for(100ms);
            server.thaw();
            runEventsFor(1s);
        }
    });
}

} // namespace
