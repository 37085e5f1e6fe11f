#include "support/Sync.h"

#include "support/Pictures.h"
#include "support/TestWindow.h"
#include "support/Wait.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kRate = 16000;
constexpr int kLoud = 3000;

/// When the picture turns white.
std::vector<double> flashTimes(const QString& path)
{
    const std::vector<double> times = frameTimes(path, "v");
    const std::vector<QImage> pictures = decodePictures(path, {16, 9});
    std::vector<double> flashes;
    for (size_t i = 1; i < pictures.size(); ++i) {
        if (hasColour(pictures[i], {4, 4}, Qt::white) && !hasColour(pictures[i - 1], {4, 4}, Qt::white))
            flashes.push_back(times.at(i));
    }
    return flashes;
}

/// When sound sets in after 0.3 s of silence, or for the first time.
std::vector<double> beepTimes(const QString& path)
{
    const double start = frameTimes(path, "a").at(0);
    const Samples samples = decodeSound(path, kRate);
    std::vector<double> beeps;
    int lastLoud = -kRate;
    for (int i = 0; i < std::ssize(samples); ++i) {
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
    for (const QString& time : probe(path, stream, "frame=pts_time:frame_side_data="))
        times.push_back(time.toDouble());
    return times;
}

void flashWithBeeps(TestWindow& window, int beeps, const std::function<void(const Samples&)>& play)
{
    const SoundProbe speaker("speaker.monitor", kRate);
    for (int beep = 0; beep < beeps; ++beep) {
        runEventsFor(410ms);
        const size_t before = speaker.heard().size();
        play(tone(1000, kRate, 0.1));
        if (!waitUntil([&] { return !trimSilence(speaker.heard(before), kLoud).empty(); }))
            throw std::runtime_error("the beep does not come out of the speaker");
        window.fill(Qt::white);
        runEventsFor(400ms);
        window.fill(Qt::blue);
    }
}

Sync measureSync(const QString& path)
{
    const std::vector<double> flashes = flashTimes(path);
    const std::vector<double> beeps = beepTimes(path);
    if (flashes.empty() || beeps.empty())
        throw std::runtime_error("the recording holds no flash or no beep");

    Sync sync{static_cast<int>(beeps.size()), {}};
    for (const double flash : flashes) {
        const auto distance = [flash](double beep) { return std::abs(flash - beep); };
        sync.flashLags.push_back(flash - std::ranges::min(beeps, {}, distance));
    }
    std::ranges::sort(sync.flashLags);
    return sync;
}
