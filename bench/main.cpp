// bench [--quick] [send] [receive] [hostile] [audio] [record] [latency]
//
// Prints the engine's processor time beside that of the bare libraries, as a Markdown table. With --quick it
// only shows that it runs: the figures mean nothing.

#include "Benchmarks.h"
#include "Measure.h"

#include "support/Sandbox.h"

#include <QApplication>

#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

MovingScreen::MovingScreen()
    : m_player("env", {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0", "ffplay", "-v",
                       "quiet", "-an", "-noborder", "-left", "0", "-top", "0", "-f", "lavfi",
                       "testsrc2=size=1280x720:rate=30"})
{
    idleFor(effort.warmUp);
    if (m_player.state() != QProcess::Running)
        qFatal("bench: ffplay has ended");
}

int main(int argc, char** argv)
{
    leaveTheDesktopAlone();
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    av_log_set_level(AV_LOG_ERROR);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& line) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    const QApplication application(argc, argv);
    const DisplayServer display;
    const SoundServer sound;

    QStringList wanted = QApplication::arguments().mid(1);
    if (wanted.removeAll("--quick"))
        effort = {.runs = 1, .warmUp = 200ms, .window = 300ms};

    const std::pair<const char*, void (*)()> benchmarks[] = {
        {"send", benchSending}, {"receive", benchReceiving}, {"hostile", benchHostileStreams},
        {"audio", benchAudio},  {"record", benchRecording},  {"latency", benchLatency},
    };
    printHeader();
    for (const auto& [name, run] : benchmarks) {
        if (wanted.isEmpty() || wanted.contains(name))
            run();
    }
}
