#pragma once

#include "support/Sound.h"

#include <QStringList>

#include <functional>

class TestWindow;

/// The values of `entries`, such as "frame=pts_time", a line for each. `stream` is "v" or "a".
QStringList probe(const QString& path, const QString& stream, const QString& entries);

/// When each of a stream's frames is presented, in seconds.
std::vector<double> frameTimes(const QString& path, const QString& stream);

/// Has `play` play some beeps of 16 kHz, and flashes the window as each comes out of the speaker. Returns,
/// for each beep, the seconds from its coming out of the speaker to the window turning white: a busy machine
/// is slow to notice it.
std::vector<double> flashWithBeeps(TestWindow& window, int beeps,
                                   const std::function<void(const Samples&)>& play);

struct Sync {
    int beeps = 0;
    /// Seconds that each flash is behind the nearest turn to white, ascending.
    std::vector<double> flashLags;
    /// Seconds that the picture before each flash is behind that turn, ascending. A recording that skips
    /// pictures on a busy machine shows a flash only at its next one, but shows no dark picture after it.
    std::vector<double> darkLags;
    /// Those of `flashLags` whose flash came a picture's period after the picture before: none was skipped.
    std::vector<double> timedFlashLags;
};

/// Finds those beeps and flashes in a recording. The window turned white `reactions` after the beeps, each
/// after its own; without them, at the beeps. Throws when there are none, and when the recording holds
/// another number of beeps than there are reactions.
Sync measureSync(const QString& path, const std::vector<double>& reactions = {});
