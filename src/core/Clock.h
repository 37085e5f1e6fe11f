#pragma once

#include <cstdint>

/// The performance counter: the monotonic clock of every time stamp that passes between sound and video.
namespace Clock {

int64_t nowUs();
int64_t nowMs();

} // namespace Clock
