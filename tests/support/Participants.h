#pragma once

#include <cstdint>

constexpr uint64_t kClassroom = 1;

/// From now on, whatever the engine sends is fed straight back as coming from each of the users 1 to `count`
/// of `kClassroom`.
void echoToParticipants(int count);
