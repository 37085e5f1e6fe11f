/*
 * Runs the classroom from the command line and reports what was sent, lost, recovered and shown.
 * The network is installed before the lesson is made, because the lesson starts sending in its
 * constructor. A recording starts once the window is exposed; after the event loop ends, the
 * screenshot is taken, the recording is finished and the summary is printed, in that order. The
 * exit status is 1 if the recording or the screenshot failed.
 */
#include "ClassroomWindow.h"
#include "Lesson.h"
#include "Network.h"
#include "Recording.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

constexpr const char* kTitle = "ZavCamera classroom";

struct Options {
    double seconds = 0; ///< 0 runs until the window is closed.
    double lossPercent = 0;
    QString recordFile;
    QString pushUrl;
    QString screenshotFile;
    bool verbose = false;
};

// An absent option gives 0 even where the range excludes it: `--seconds` accepts 1 to 86400, so 0
// can only mean that it wasn't given. For `--loss`, `abc` fails the conversion and `101` the
// range, and both end the program with status 2.
double numberOption(const QCommandLineParser& parser, const char* name, double least, double most)
{
    if (!parser.isSet(name))
        return 0;
    bool isNumber = false;
    const double value = parser.value(name).toDouble(&isNumber);
    if (isNumber && value >= least && value <= most)
        return value;
    std::fprintf(stderr, "classroom: --%s takes a number from %g to %g\n", name, least, most);
    std::exit(2);
}

/// Before the application object is made, so that help and complaints need no display.
Options parseOptions(int argc, char** argv)
{
    // Gone when this function returns, as it must be: Qt allows one application object at a time,
    // and main makes its own afterwards.
    const QCoreApplication console(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sends camera, screen and voice to itself through the ZavCamera engine.");
    parser.addHelpOption();
    parser.addOptions({
        {"seconds", "Run for N seconds, then close.", "N"},
        {"loss", "Lose this share of what is sent.", "PERCENT"},
        {"record", "Record the window and its sound to FILE.", "FILE"},
        {"push", "Push the same to an RTMP server.", "URL"},
        {"screenshot", "Save a picture of the window at the end.", "FILE"},
        {"verbose", "Show the engine's log."},
    });
    // Ends the program by itself after `--help` or an unknown option.
    parser.process(console);
    if (!parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    // The values are matched to the members of Options by position, so both orders have to change
    // together.
    return {numberOption(parser, "seconds", 1, 86400),
            numberOption(parser, "loss", 0, 100),
            parser.value("record"),
            parser.value("push"),
            parser.value("screenshot"),
            parser.isSet("verbose")};
}

void printCounts(const char* unit, const Channel& channel)
{
    const Channel::Counts counts = channel.counts();
    std::printf("%u %s sent, %u lost, %u recovered\n", counts.sent, unit, counts.lost, counts.recovered);
}

void printSummary(const Network& network, const ClassroomWindow& window)
{
    // Frames and slices are counted apart: a frame counts once, at its first slice, while each of
    // its slices is a message of its own.
    std::printf("camera: %u frames sent, %u shown; ", network.cameraFrames.load(),
                window.cameraFramesShown());
    printCounts("slices", network.camera);
    std::printf("screen: %u frames sent, %u shown; ", network.screenFrames.load(),
                window.screenFramesShown());
    printCounts("slices", network.screen);
    std::printf("voice: ");
    printCounts("packets", network.voice);
}

/// Closes the recording and lets its last signals arrive.
void finish(Recording& recording)
{
    recording.stop();
    // The main event loop has ended by now, so events are handled here until `closed` clears the
    // running flag. Waiting for events keeps the loop from spinning.
    while (recording.isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A failure still in the queue has to reach main before it chooses the exit status.
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    // Critical messages of the default category still get through.
    if (!options.verbose)
        QLoggingCategory::setFilterRules("default.debug=false\ndefault.info=false\ndefault.warning=false");

    const QApplication application(argc, argv);
    const Network& network =
        Network::install(options.lossPercent, QApplication::applicationDirPath() + "/classroom.ini");

    const QScreen* screen = QApplication::primaryScreen();
    // Qt gives the size in logical pixels, and the ratio turns it into physical ones: 1280x720 at
    // a ratio of 1.5 is shared as 1920x1080.
    Lesson lesson({{0, 0}, screen->size() * screen->devicePixelRatio()});
    Recording recording(kTitle, options.recordFile, options.pushUrl);
    ClassroomWindow window(lesson, recording);
    window.setWindowTitle(kTitle);
    window.show();

    bool recordingFailed = false;
    // Connected before the recording starts, so that a failure during the start is noticed too.
    QObject::connect(&recording, &Recording::failed, [&recordingFailed](const QString& reason) {
        std::fprintf(stderr, "classroom: the recording failed: %s\n", qPrintable(reason));
        recordingFailed = true;
    });

    // The window must be on the screen before it can be recorded.
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!options.recordFile.isEmpty() || !options.pushUrl.isEmpty())
        recording.start();
    // The time runs from here, with the window already exposed, and 1.5 seconds become 1500 ms.
    // The largest value allowed, 86400 seconds, still fits an int as milliseconds.
    if (options.seconds > 0)
        QTimer::singleShot(qRound(options.seconds * 1000), &window, &QApplication::quit);
    QApplication::exec();

    // Without a file name nothing is grabbed, and that doesn't count as a failure.
    const bool screenshotFailed =
        !options.screenshotFile.isEmpty() && !window.grab().save(options.screenshotFile);
    finish(recording);

    printSummary(network, window);
    // After a failure no file is listed, not even one from an earlier recording that succeeded.
    for (const QString& file : recordingFailed ? QStringList() : recording.files())
        std::printf("recording: %s\n", qPrintable(file));
    if (screenshotFailed)
        std::fprintf(stderr, "classroom: can't write %s\n", qPrintable(options.screenshotFile));
    else if (!options.screenshotFile.isEmpty())
        std::printf("screenshot: %s\n", qPrintable(options.screenshotFile));
    return recordingFailed || screenshotFailed ? 1 : 0;
}
