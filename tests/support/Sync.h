#pragma once

#include "support/Sound.h"

#include <QStringList>

#include <functional>

class TestWindow;

/// The values of `entries`, such as "frame=pts_time", a line for each. `stream` is "v" or "a".
QStringList probe(const QString& path, const QString& stream, const QString& entries);

/// When each of a stream's frames is presented, in seconds.
std::vector<double> frameTimes(const QString& path, const QString& stream);

/// Has `play` play some beeps of 16 kHz, and flashes the window as each comes out of the speaker.
void flashWithBeeps(TestWindow& window, int beeps, const std::function<void(const Samples&)>& play);

struct Sync {
    int beeps = 0;
    std::vector<double> flashLags; ///< Seconds that each flash is behind the nearest beep, ascending.
};

/// Finds those beeps and flashes in a recording. Throws when there are none.
Sync measureSync(const QString& path);
