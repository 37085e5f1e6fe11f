#include "BareVideo.h"
#include "Benchmarks.h"
#include "Measure.h"

#include "ZavLiveScreen.h"
#include "ZavLiveScreenMonitor.h"
#include "ZavLiveWebcamMonitor.h"
#include "ZavMediaProtocol.h"
#include "core/Clock.h"
#include "host/HostileStream.h"
#include "support/Participants.h"
#include "support/Slices.h"
#include "support/TestWindow.h"

#include <QTimer>

#include <deque>
#include <map>

namespace {

constexpr int kFps = 15;

/// Whole groups of pictures, so that it can be played in a loop.
using Clip = std::vector<QByteArray>;

Clip encodeClip(QSize size)
{
    BareSender camera = bareCamera(size);
    Clip clip(4 * kFps);
    std::ranges::generate(clip, [&camera] { return camera.next(); });
    return clip;
}

/// Remote participants who all send `clip`, each at their own moment, and a monitor for each.
class Audience : public QObject {
public:
    Audience(const Clip& clip, int size)
        : m_clip(clip)
    {
        for (int user = 0; user < size; ++user)
            connect(&m_monitors.emplace_back(kClassroom, user), &ZavLiveWebcamMonitor::imageReady, this,
                    [this] { ++m_shown; });
        startTimer(1000 / kFps / size, Qt::PreciseTimer);
    }

    double cpuPerFrame() const
    {
        return cpuPerUnit(idleFor, [this] { return m_shown; });
    }

    /// For each frame fed, whether or not it is shown.
    double cpuPerFrameFed() const
    {
        return cpuPerUnit(idleFor, [this] { return m_turn; });
    }

private:
    void timerEvent(QTimerEvent*) override
    {
        const size_t user = m_turn % m_monitors.size();
        const size_t frame = m_turn++ / m_monitors.size();
        for (const QByteArray& slice : sliceFrame(frame + 2, kFps, m_clip[frame % m_clip.size()]))
            ZavMediaProtocol::feedWebcamVideo(kClassroom, user, ++m_msgid, slice.data(), slice.size());
    }

    const Clip& m_clip;
    std::deque<ZavLiveWebcamMonitor> m_monitors;
    size_t m_turn = 0;
    unsigned m_msgid = 0;
    int m_shown = 0;
};

/// The bare libraries in the host's place: they decode and convert each frame as it arrives, woken by the
/// host's event loop at the moments when the audience feeds its monitors. So both pay alike for the host's
/// own wake-up, which costs twice a bare thread's, and the row shows what the engine adds.
class BareReceiver : public QObject {
public:
    explicit BareReceiver(const Clip& clip)
        : m_clip(clip)
    {
        startTimer(1000 / kFps, Qt::PreciseTimer);
    }

    double cpuPerFrame() const
    {
        return cpuPerUnit(idleFor, [this] { return m_frames; });
    }

private:
    void timerEvent(QTimerEvent*) override
    {
        const QByteArray& accessUnit = m_clip[m_frames++ % m_clip.size()];
        av_new_packet(m_packet.get(), accessUnit.size());
        std::ranges::copy(accessUnit, m_packet->data);
        m_previewer.convert(m_decoder.decode(*m_packet));
        av_packet_unref(m_packet.get());
    }

    const Clip& m_clip;
    BareDecoder m_decoder{AV_CODEC_ID_H264};
    BarePreviewer m_previewer;
    const ff::Packet m_packet{av_packet_alloc()};
    size_t m_frames = 0;
};

void benchManyMonitors()
{
    const Clip clip = encodeClip({640, 480});
    const std::vector<int> sizes{1, 4, 16};
    std::map<int, std::vector<double>> mebibytes;

    std::vector<std::function<double()>> measurements;
    measurements.reserve(sizes.size());
    for (const int size : sizes) {
        measurements.emplace_back([&, size] {
            idleFor(300ms); // The last audience winds down.
            const double before = heapMebibytes();
            const Audience audience(clip, size);
            const double cpu = audience.cpuPerFrame();
            mebibytes[size].push_back((heapMebibytes() - before) / size);
            return cpu;
        });
    }
    const std::vector<double> cpu = medians(measurements);

    for (size_t i = 1; i < sizes.size(); ++i)
        printComparison(QString("%1 monitors at 640 x 480, against one").arg(sizes[i]), "frame", cpu[i],
                        cpu[0], 1.25);
    for (const int size : sizes)
        printRow(QString("heap for each monitor, with %1").arg(size), {}, {}, median(mebibytes[size]), 16,
                 "MiB");
}

/// A window that shows the time as one of 216 colours.
class ColourClock : public QObject {
public:
    ColourClock() { startTimer(10ms, Qt::PreciseTimer); }

    int64_t shownAtMs(const QColor& colour) const
    {
        const auto digit = [](int channel) { return (channel + kStep / 2) / kStep; };
        return m_shownAtMs.at(digit(colour.red()) * 36 + digit(colour.green()) * 6 + digit(colour.blue()));
    }

private:
    static constexpr int kStep = 51;

    void timerEvent(QTimerEvent*) override
    {
        m_code = (m_code + 1) % std::ssize(m_shownAtMs);
        m_shownAtMs[m_code] = Clock::nowMs();
        m_window.fill(QColor(m_code / 36 * kStep, m_code / 6 % 6 * kStep, m_code % 6 * kStep));
    }

    TestWindow m_window{"Clock", {0, 0, 1280, 720}, Qt::black};
    std::array<int64_t, 216> m_shownAtMs{};
    int m_code = 0;
};

} // namespace

namespace {

/// Of its packets fed to `monitors` monitors, whether shown or not, against as many of an honest stream.
void compareWithHonest(const QString& work, const Clip& packets, const Clip& honest, int monitors,
                       double limit)
{
    compare(
        monitors == 1 ? work : QString("%1, %2 monitors").arg(work).arg(monitors), "packet",
        [&packets, monitors] { return Audience(packets, monitors).cpuPerFrameFed(); },
        [&honest, monitors] { return Audience(honest, monitors).cpuPerFrameFed(); }, limit);
}

Clip clipOf(const QList<QByteArray>& units)
{
    return {units.begin(), units.end()};
}

} // namespace

/// A peer's few bytes a frame, which FFmpeg would spend many times an honest frame's time on, against an
/// honest stream of the largest size that a camera sends; and parameter sets that a viewer might keep and
/// parse again for each packet.
void benchHostileStreams()
{
    const Clip honest = encodeClip({1920, 1080});
    compareWithHonest("a frame of a hostile 4096 x 4096 stream, against an honest 1080p one",
                      clipOf(hostileStream()), honest, 1, 1.0);
    // What a peer's parameter sets may cost a viewer, for each packet.
    constexpr double kKeptParameterSetsLimit = 0.3;
    const Clip fill = clipOf(hostile::parameterSetFill());
    const Clip idFlood = clipOf(hostile::parameterSetIdFlood(4 * kFps));
    for (const int monitors : {1, 16}) {
        compareWithHonest("a packet after 1.1 MB of parameter sets, against an honest 1080p frame", fill,
                          honest, monitors, kKeptParameterSetsLimit);
        compareWithHonest("new parameter set ids in every packet, against an honest 1080p frame", idFlood,
                          honest, monitors, kKeptParameterSetsLimit);
    }
}

void benchReceiving()
{
    const Clip clip = encodeClip({1280, 720});
    compare(
        "receive 720p at 15 fps", "frame", [&clip] { return Audience(clip, 1).cpuPerFrame(); },
        [&clip] { return BareReceiver(clip).cpuPerFrame(); }, 1.10);
    benchManyMonitors();
}

void benchLatency()
{
    constexpr double kIntervalMs = 1000.0 / 6;
    constexpr double kDepthMs = 3 * kIntervalMs;

    echoToParticipants(1);
    const ColourClock clock;
    const ZavLiveScreenMonitor monitor(kClassroom, 1);
    const ZavLiveScreen screen(1, 0, 0, 1280, 720, 1);

    std::vector<double> latencies;
    QObject::connect(&monitor, &ZavLiveScreenMonitor::imageReady, &clock, [&](const QImage& image) {
        latencies.push_back(Clock::nowMs() - clock.shownAtMs(image.pixelColor(100, 100)));
    });
    cpuPerUnit(idleFor, [&latencies] { return latencies.size(); });

    const double latencyMs = median(latencies);
    printRow("from grabbing a 720p screen to the remote image", QString::asprintf("%.0f ms", latencyMs),
             QString::asprintf("%.0f ms of cache", kDepthMs), (latencyMs - kDepthMs) / kIntervalMs, 1,
             "frames more");
}
