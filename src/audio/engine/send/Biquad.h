#pragma once

#include <span>

/// A second-order filter: its coefficients, and the last two samples that went in and came out.
struct BiquadState {
    double x1 = 0, x2 = 0;
    double y1 = 0, y2 = 0;
    double a0 = 1, a1 = 0, a2 = 0;
    double b0 = 1, b1 = 0, b2 = 0;
};

/// Butterworth filters, 3 dB down at the cut-off. Both clear the history.
void BiquadHighPassInit(BiquadState& state, float cutoffHz, float sampleRate);
void BiquadLowPassInit(BiquadState& state, float cutoffHz, float sampleRate);

void BiquadProcess(BiquadState& state, std::span<float> samples);

/// Bends samples of -1.0 to 1.0 smoothly towards full scale. It does not limit those beyond.
void SoftClip(std::span<float> samples);
