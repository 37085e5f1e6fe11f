#include "Benchmarks.h"
#include "Measure.h"

#include "PlayerAVRecorder.h"
#include "core/Clock.h"
#include "support/Sound.h"
#include "support/Wait.h"

#include <QTemporaryDir>

namespace {

/// Both ways of recording take a while to fill their queues.
void letQueuesFill()
{
    idleFor(effort.warmUp);
}

double engineRecording(const QString& file, std::vector<double>& secondsToClose)
{
    const std::unique_ptr<PlayerAVRecorder> recorder(CreateAVRecorder());
    bool closed = false;
    QObject::connect(recorder.get(), &PlayerAVRecorder::closed, [&closed] { closed = true; });
    recorder->startAVRecorder(file, {}, {}, "desktop_0_0_1280_720", {}, {}, false, true, false, "hd720");

    letQueuesFill();
    const double cpu = cpuPerSecond();

    const int64_t stopMs = Clock::nowMs();
    if (closed || recorder->stopAVRecorder() != 0 || !waitUntil([&closed] { return closed; }))
        qFatal("bench: the recording failed");
    secondsToClose.push_back((Clock::nowMs() - stopMs) / 1000.0);
    return cpu;
}

double ffmpegRecording(const QString& file)
{
    const QString arguments = "-v error -y -filter_threads 1 -f x11grab -framerate 15 -i %1 "
                              "-f pulse -fragment_size 1920 -i speaker.monitor "
                              "-vf scale=w=1280:h=-2,format=yuv420p -c:v libx264 -threads 1 -preset veryfast "
                              "-tune animation -g 60 -b:v 200k -c:a aac -b:a 64k -ar 44100 -ac 1";
    const Process ffmpeg("ffmpeg", arguments.arg(qgetenv("DISPLAY").data()).split(' ') << file);
    letQueuesFill();
    return cpuPerSecond(static_cast<pid_t>(ffmpeg.processId()));
}

} // namespace

void benchRecording()
{
    const MovingScreen content;
    const SoundPlayback music("speaker", tone(440, 8000, 300), 8000);
    const QTemporaryDir directory;
    const QString file = directory.filePath("lesson.mp4");

    std::vector<double> secondsToClose;
    compare(
        "record 720p, against the ffmpeg program", "second",
        [&] { return engineRecording(file, secondsToClose); }, [&] { return ffmpegRecording(file); }, 1.2);
    printRow("from its stop to `closed`", {}, {}, median(secondsToClose), 2, "s");
}
