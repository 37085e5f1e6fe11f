#include "audio/engine/send/Biquad.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 6.28318526;
constexpr double kQ = 1 / std::numbers::sqrt2;

/// Keeps a decaying output away from denormal numbers, which are slow.
constexpr float kDenormalGuard = 1e-20F;

/// The two kinds share their poles, and have a double zero at z = 1 (high-pass) or z = -1 (low-pass).
BiquadState butterworth(float cutoffHz, float sampleRate, double zero)
{
    const double w = cutoffHz * kTwoPi / sampleRate;
    const double alpha = std::sin(w) / (2 * kQ);
    const double c = std::cos(w);
    const double b0 = (1 + zero * c) / 2;
    return {.a0 = 1 + alpha, .a1 = -2 * c, .a2 = 1 - alpha, .b0 = b0, .b1 = -2 * zero * b0, .b2 = b0};
}

} // namespace

void BiquadHighPassInit(BiquadState& state, float cutoffHz, float sampleRate)
{
    state = butterworth(cutoffHz, sampleRate, 1);
}

void BiquadLowPassInit(BiquadState& state, float cutoffHz, float sampleRate)
{
    state = butterworth(cutoffHz, sampleRate, -1);
}

void BiquadProcess(BiquadState& state, std::span<float> samples)
{
    for (float& sample : samples) {
        const double forward = state.b0 * sample + state.b1 * state.x1 + state.b2 * state.x2;
        const double feedback = state.a1 * state.y1 + state.a2 * state.y2;
        const double y = (forward - feedback) / state.a0 + kDenormalGuard;
        state.x2 = state.x1;
        state.x1 = sample;
        state.y2 = state.y1;
        state.y1 = y;
        sample = static_cast<float>(y);
    }
}

void SoftClip(std::span<float> samples)
{
    for (float& sample : samples)
        sample *= 2 - std::abs(sample);
}
