/*
 * Follows the peak of the mix from chunk to chunk and scales the samples by a gain taken from a
 * curve of knees. Envelope and gain carry over between calls, so a limiter must get the chunks of
 * one stream in order.
 */
#include "audio/engine/mix/Limiter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct Knee {
    float in;
    float out;
};

constexpr std::array<Knee, 4> kKnees{{{28000, 28000}, {32000, 29000}, {40000, 30000}, {72000, 32000}}};
constexpr double kReleaseChunks = 1024;
constexpr double kGlideSamples = 32;

// Interpolates the output level between two knees and divides it by the input: 36000 lies midway
// between 32000 and 40000, so it maps to 29500, a gain of about 0.82. Below 28000 the gain is 1,
// which also spares a silent envelope the division by 0.
float gainFor(float envelope)
{
    const auto above = std::ranges::upper_bound(kKnees, envelope, {}, &Knee::in);
    if (above == kKnees.begin())
        return 1;
    if (above == kKnees.end())
        return kKnees.front().out / envelope;

    const Knee below = *std::prev(above);
    return (below.out + (envelope - below.in) * (above->out - below.out) / (above->in - below.in)) / envelope;
}

/// Moves `value` one of `steps` steps towards `target`.
float approach(double value, double target, double steps)
{
    return static_cast<float>(value - value / steps + target / steps);
}

} // namespace

void Limiter::limit(std::span<float> sums)
{
    float peak = 0;
    for (const float sum : sums)
        peak = std::max(peak, std::abs(sum));
    m_envelope = peak >= m_envelope ? peak : approach(m_envelope, peak, kReleaseChunks);

    const float target = gainFor(m_envelope);
    for (float& sum : sums) {
        // Moves with each sample, so that a new target makes no jump at the chunk's edge.
        m_gain = approach(m_gain, target, kGlideSamples);
        sum *= m_gain;
    }
}
