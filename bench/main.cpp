// Prints the engine's processor time beside that of the bare libraries, as a Markdown table.

#include "Benchmarks.h"
#include "Measure.h"

#include "support/Sandbox.h"

#include <QApplication>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

MovingScreen::MovingScreen()
    : m_player("env", {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0", "ffplay", "-v",
                       "quiet", "-an", "-noborder", "-left", "0", "-top", "0", "-f", "lavfi",
                       "testsrc2=size=1280x720:rate=30"})
{
    // Gives ffplay time to open its window; the check after it then also catches a player that
    // started and ended at once.
    idleFor(effort.warmUp);
    if (m_player.state() != QProcess::Running)
        qFatal("bench: ffplay has ended");
}

namespace {

constexpr const char* kUsage = R"(Usage: bench [--quick] [send] [receive] [hostile] [audio] [record] [latency]

Prints the engine's processor time beside that of the bare libraries, as a Markdown table, for the parts
named, or for all of them. Leave the machine alone meanwhile.

  --quick     only shows that each part runs: the figures mean nothing
  -h, --help  prints this and ends
)";

} // namespace

int main(int argc, char** argv)
{
    leaveTheDesktopAlone();
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    av_log_set_level(AV_LOG_ERROR);
    // Only fatal messages are printed, and every other Qt message is dropped. The lambda captures
    // nothing because Qt takes a plain function pointer here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& line) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    const QApplication application(argc, argv);

    QStringList wanted = QApplication::arguments().mid(1);
    if (wanted.contains("--help") || wanted.contains("-h")) {
        std::fputs(kUsage, stdout);
        return EXIT_SUCCESS;
    }
    // The number of removed entries serves as the test. The flag has to leave the list: it would
    // fail the name check below, and alone it would keep the list from being empty, which is what
    // selects all parts.
    if (wanted.removeAll("--quick"))
        effort = {.runs = 1, .warmUp = 200ms, .window = 300ms};

    const std::pair<const char*, void (*)()> benchmarks[] = {
        {"send", benchSending}, {"receive", benchReceiving}, {"hostile", benchHostileStreams},
        {"audio", benchAudio},  {"record", benchRecording},  {"latency", benchLatency},
    };
    // All names are checked before any server starts, so a mistyped one ends with the usage text
    // and not with half a table.
    for (const QString& argument : wanted) {
        if (std::ranges::none_of(benchmarks,
                                 [&](const auto& benchmark) { return argument == benchmark.first; })) {
            std::fprintf(stderr, "bench: unknown argument %s\n\n%s", qPrintable(argument), kUsage);
            return EXIT_FAILURE;
        }
    }

    const DisplayServer display;
    const SoundServer sound;
    printHeader();
    // The array sets the order of the runs, not the command line: `latency send` still runs send
    // first.
    for (const auto& [name, run] : benchmarks) {
        if (wanted.isEmpty() || wanted.contains(name))
            run();
    }
}
