/*
 * Measures how well picture and sound match in a recording. flashWithBeeps() acts while the
 * recording is made: it plays beeps, turns the window white once each is heard, and returns how
 * late it did so. measureSync() then finds flashes and beeps in the file, moves the beeps by those
 * reactions and compares the two. Both rely on kRate and kLoud, so that a beep means the same live
 * and in the file.
 */
#include "support/Sync.h"

#include "support/Pictures.h"
#include "support/TestWindow.h"
#include "support/Wait.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRate = 16000;
constexpr int kLoud = 3000;

using Clock = std::chrono::steady_clock;

Clock::duration lengthOf(size_t samples)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(samples) / kRate));
}

struct Flash {
    double lastDark = 0; ///< The time of the picture before.
    double firstWhite = 0;
    bool isTimed = false; ///< The picture before came a period before: none was skipped in between.
};

/// Where the picture turns white.
std::vector<Flash> flashesIn(const QString& path)
{
    const std::vector<double> times = frameTimes(path, "v");
    const std::vector<QImage> pictures = decodePictures(path, {16, 9});
    double period = std::numeric_limits<double>::max();
    // The shortest distance between two pictures stands for the period, since skipped pictures
    // only make distances longer.
    for (size_t i = 1; i < times.size(); ++i)
        period = std::min(period, times[i] - times[i - 1]);

    std::vector<Flash> flashes;
    for (size_t i = 1; i < pictures.size(); ++i) {
        // Needs a picture before that is not white, so a recording that starts white has no flash
        // there.
        if (hasColour(pictures[i], {4, 4}, Qt::white) && !hasColour(pictures[i - 1], {4, 4}, Qt::white)) {
            const double gap = times.at(i) - times.at(i - 1);
            // With a period of 33 ms, a distance of 33 ms is timed, while 67 ms means that a
            // picture is missing.
            flashes.push_back({times.at(i - 1), times.at(i), gap < 1.5 * period});
        }
    }
    return flashes;
}

/// When sound sets in after 0.3 s of silence, or for the first time.
std::vector<double> beepTimes(const QString& path)
{
    // Decoded samples count from 0, so the time of the first audio frame has to be added. Throws
    // when there is none.
    const double start = frameTimes(path, "a").at(0);
    const Samples samples = decodeSound(path, kRate);
    std::vector<double> beeps;
    // Far enough back for a loud sample at index 0 to count: 0 + 16000 exceeds 4800.
    int lastLoud = -kRate;
    for (int i = 0; i < std::ssize(samples); ++i) {
        // Every loud sample updates lastLoud, so the zero crossings within a beep don't start
        // another.
        if (std::abs(samples[i]) > kLoud && i - std::exchange(lastLoud, i) > 0.3 * kRate)
            beeps.push_back(start + static_cast<double>(i) / kRate);
    }
    return beeps;
}

} // namespace

QStringList probe(const QString& path, const QString& stream, const QString& entries)
{
    const QString output = outputOf("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                                                entries, "-of", "default=noprint_wrappers=1:nokey=1", path});
    return output.split('\n', Qt::SkipEmptyParts);
}

std::vector<double> frameTimes(const QString& path, const QString& stream)
{
    std::vector<double> times;
    // The empty frame_side_data entry keeps side data from being listed among the times.
    for (const QString& time : probe(path, stream, "frame=pts_time:frame_side_data="))
        times.push_back(time.toDouble());
    return times;
}

std::vector<double> flashWithBeeps(TestWindow& window, int beeps,
                                   const std::function<void(const Samples&)>& play)
{
    const SoundProbe speaker("speaker.monitor", kRate);
    std::vector<double> reactions;
    for (int beep = 0; beep < beeps; ++beep) {
        // With the 400 ms of white below, this leaves more than the 0.3 s of silence that
        // beepTimes() needs between beeps.
        runEventsFor(410ms);
        const size_t before = speaker.heard().size();
        play(tone(1000, kRate, 0.1));

        // The beep is timed by the probe's count of samples, not by when the probe got round to writing them
        // down: sample `before` came out a count's length before the promptest look, at the latest.
        auto beforeCame = Clock::time_point::max();
        Samples heard;
        std::span<const int16_t> loud;
        const bool isHeard = waitUntil([&] {
            heard = speaker.heard(before);
            // 1600 samples heard by now put `before` at least 0.1 s back. Looks that came late
            // give later times, so the earliest is the closest.
            beforeCame = std::min(beforeCame, Clock::now() - lengthOf(heard.size()));
            // Points into `heard`, so it must be found anew whenever that is replaced.
            loud = trimSilence(heard, kLoud);
            return !loud.empty();
        });
        if (!isHeard)
            throw std::runtime_error("the beep does not come out of the speaker");
        // If the first loud sample is number 800 after `before`, the beep came 0.05 s after it.
        const auto beepCame = beforeCame + lengthOf(loud.data() - heard.data());
        // Taken just before the window is filled, so any delay in showing the white counts as lag,
        // not as reaction.
        reactions.push_back(std::chrono::duration<double>(Clock::now() - beepCame).count());
        window.fill(Qt::white);
        runEventsFor(400ms);
        window.fill(Qt::blue);
    }
    return reactions;
}

Sync measureSync(const QString& path, const std::vector<double>& reactions)
{
    const std::vector<Flash> flashes = flashesIn(path);
    std::vector<double> turns = beepTimes(path);
    if (flashes.empty() || turns.empty())
        throw std::runtime_error("the recording holds no flash or no beep");
    // Reactions are matched to beeps by index, so one lost or extra beep would shift all that
    // follow.
    if (!reactions.empty() && reactions.size() != turns.size()) {
        throw std::runtime_error("the recording holds " + std::to_string(turns.size()) + " beeps, and " +
                                 std::to_string(reactions.size()) + " were played");
    }
    for (size_t beep = 0; beep < reactions.size(); ++beep)
        turns[beep] += reactions[beep];

    Sync sync{static_cast<int>(turns.size()), {}, {}, {}};
    for (const Flash& flash : flashes) {
        const auto distance = [&flash](double turn) { return std::abs(flash.firstWhite - turn); };
        // Matches by nearness, as the numbers of flashes and turns may differ. For a turn at 2.03
        // s, white first seen at 2.07 s and dark last seen at 2.04 s give lags of 0.04 and 0.01 s.
        const double turn = std::ranges::min(turns, {}, distance);
        sync.flashLags.push_back(flash.firstWhite - turn);
        sync.darkLags.push_back(flash.lastDark - turn);
        if (flash.isTimed)
            sync.timedFlashLags.push_back(flash.firstWhite - turn);
    }
    for (auto* lags : {&sync.flashLags, &sync.darkLags, &sync.timedFlashLags})
        std::ranges::sort(*lags);
    return sync;
}
