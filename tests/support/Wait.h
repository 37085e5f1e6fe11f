#pragma once

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

/// Runs this thread's event loop until `condition` holds. False when the deadline came first.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds deadline = 30s);

/// Runs this thread's event loop for a while, to let time pass or to show that something does not happen.
void runEventsFor(std::chrono::milliseconds duration);
