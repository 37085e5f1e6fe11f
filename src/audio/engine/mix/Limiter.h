#pragma once

#include <span>

/// Bends a sum of several sounds back into the 16-bit range: at once when it gets loud, and letting go over
/// about ten seconds. Starts silent, and fades in within a few milliseconds.
class Limiter {
public:
    /// Scales one chunk of 10 ms in place.
    void limit(std::span<float> sums);

private:
    float m_envelope = 0;
    float m_gain = 0;
};
