/*
 * Makes, measures, plays and records mono 16-bit sound. Synthesis, decoding, playing and recording
 * are left to external programs, which exchange raw samples with this code through temporary files
 * or their output. The measuring functions work on plain spans, so they take generated, decoded
 * and recorded sound alike.
 */
#include "support/Sound.h"

#include "support/Wait.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace {

Samples toSamples(const QByteArray& bytes)
{
    // Drops an odd last byte, as when a recording is read in the middle of a sample: 7 bytes give
    // 3 samples.
    Samples samples(bytes.size() / sizeof(int16_t));
    std::copy_n(bytes.data(), samples.size() * sizeof(int16_t), reinterpret_cast<char*>(samples.data()));
    return samples;
}

QStringList rawStreamOptions(const QString& device, int sampleRate, int latencyMs)
{
    return {"--raw",
            "--format=s16le",
            "--channels=1",
            "--rate=" + QString::number(sampleRate),
            "--latency-msec=" + QString::number(latencyMs),
            "--device=" + device};
}

} // namespace

Samples tone(double hz, int sampleRate, double seconds, double amplitude)
{
    Samples samples(std::lround(seconds * sampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * i / sampleRate));
    return samples;
}

Samples speech(const QString& text, int sampleRate)
{
    QTemporaryFile wave;
    // Opening creates the file and gives it the name that espeak-ng writes to.
    wave.open();
    outputOf("espeak-ng", {"-w", wave.fileName(), text});
    return decodeSound(wave.fileName(), sampleRate);
}

Samples decodeSound(const QString& path, int sampleRate)
{
    return toSamples(outputOf("ffmpeg", {"-v", "error", "-xerror", "-i", path, "-vn", "-ac", "1", "-ar",
                                         QString::number(sampleRate), "-f", "s16le", "-"}));
}

double rms(std::span<const int16_t> samples)
{
    double sum = 0;
    for (const double sample : samples)
        sum += sample * sample;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

double amplitudeAt(std::span<const int16_t> samples, double hz, int sampleRate)
{
    // 20 ms, or 320 samples at 16000 Hz. This holds whole periods of any multiple of 50 Hz; other
    // tones are measured less exactly. An incomplete last window is ignored.
    const size_t window = sampleRate / 50;
    const size_t windows = samples.size() / window;

    double total = 0;
    for (size_t start = 0; start < windows * window; start += window) {
        std::complex<double> sum;
        for (size_t i = 0; i < window; ++i)
            sum += std::polar(1.0, 2 * std::numbers::pi * hz * i / sampleRate) * double(samples[start + i]);
        // A tone of amplitude 10000 gives a sum of about 10000 * 320 / 2, which this turns back
        // into 10000. The magnitude does not depend on the phase, so each window may start its
        // angle at 0.
        total += 2 * std::abs(sum) / window;
    }
    return windows ? total / windows : 0;
}

bool isUnbrokenTone(std::span<const int16_t> samples, double hz, int sampleRate)
{
    constexpr double kRoundingError = 20;
    // A sampled sine obeys x[i] = 2 cos(w) x[i-1] - x[i-2]. For 1000 Hz at 16000 Hz the factor is
    // about 1.848: after 0 and 3826 it predicts 7070, near the true 7071. Were that sample lost,
    // 9238 would follow and miss by far more than the rounding error.
    const double twiceCosine = 2 * std::cos(2 * std::numbers::pi * hz / sampleRate);
    for (size_t i = 2; i < samples.size(); ++i) {
        if (std::abs(twiceCosine * samples[i - 1] - samples[i - 2] - samples[i]) > kRoundingError)
            return false;
    }
    return true;
}

std::span<const int16_t> trimSilence(std::span<const int16_t> samples, int threshold)
{
    const auto isLoud = [threshold](int sample) { return std::abs(sample) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), isLoud);
    if (first == samples.end())
        return {};
    // base() points just past the last loud sample, so that one is included. Quiet samples in
    // between stay: 0, 600, 0, -700, 0 becomes 600, 0, -700.
    return {first, std::find_if(samples.rbegin(), samples.rend(), isLoud).base()};
}

SoundPlayback::SoundPlayback(const QString& sink, const Samples& samples, int sampleRate)
{
    m_file.open();
    m_file.write(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t));
    // pacat opens the file by name, so the samples must have left this object's buffer before it
    // starts.
    m_file.flush();

    // A deep buffer, so that a busy machine does not put gaps into the sound.
    m_player =
        std::make_unique<Process>("pacat", rawStreamOptions(sink, sampleRate, 500) << m_file.fileName());
}

SoundProbe::SoundProbe(const QString& source, int sampleRate)
{
    m_file.open();
    m_recorder =
        std::make_unique<Process>("parec", rawStreamOptions(source, sampleRate, 20), m_file.fileName());
    // The first bytes in the file show that the recorder is running.
    if (!waitUntil([this] { return m_file.size() > 0; }))
        throw std::runtime_error("nothing comes from " + source.toStdString());
}

Samples SoundProbe::heard(size_t from) const
{
    // A separate handle reads from the start of the file or from `from`, without moving m_file.
    QFile file(m_file.fileName());
    file.open(QIODevice::ReadOnly);
    file.seek(from * sizeof(int16_t));
    return toSamples(file.readAll());
}

size_t SoundProbe::count() const
{
    return QFileInfo(m_file.fileName()).size() / sizeof(int16_t);
}
