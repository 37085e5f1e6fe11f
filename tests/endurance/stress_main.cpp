// stress [SEED [OPERATIONS]]
//
// Fails on a sanitizer report, on an operation that hangs, on a complaint of Qt's about threads, and when
// threads or file descriptors do not return to their starting count.

#include "endurance/Stress.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QApplication>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

/// Aborts the process unless it is destroyed in time.
class Watchdog {
public:
    // Only the pointer is kept, so the text must outlive the watchdog. The destructor of the
    // jthread requests a stop and joins, which ends the wait below at once.
    explicit Watchdog(const char* what)
        : m_thread([what](const std::stop_token& stop) {
            std::mutex mutex;
            std::unique_lock lock(mutex);
            // The predicate is never true, so a spurious wake-up goes back to waiting: only a stop
            // request or the 45 seconds end this.
            std::condition_variable_any().wait_for(lock, stop, 45s, [] { return false; });
            if (!stop.stop_requested())
                qFatal("stress: \"%s\" hangs", what);
        })
    {
    }

private:
    std::jthread m_thread;
};

// The member initialisers do the measuring, so every Resources{} or assignment from {} is a fresh
// reading.
struct Resources {
    int threads = threadCount();
    int descriptors = fileDescriptorCount();

    bool operator==(const Resources&) const = default;
};

Resources settledResources()
{
    // Compares a reading with one taken at least two seconds later, and starts over with a new one
    // until both agree.
    for (Resources before;; before = {}) {
        runEventsFor(2s);
        if (before == Resources{})
            return before;
    }
}

void logOnlyWhatMatters(QtMsgType type, const QMessageLogContext&, const QString& line)
{
    static const bool verbose = qEnvironmentVariableIsSet("STRESS_VERBOSE");
    // Qt reports misuse as mere warnings; treating them as fatal stops the run at the operation
    // that caused them.
    const bool isFatal = type == QtFatalMsg || isQtMisuse(line);
    if (verbose || isFatal)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (isFatal)
        std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned seed = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
    const int operations = argc > 2 ? std::atoi(argv[2]) : 2000;

    leaveTheDesktopAlone();
    qInstallMessageHandler(logOnlyWhatMatters);
    const QApplication application(argc, argv);

    Stress stress(seed);
    stress.warmUp();
    const Resources start = settledResources();

    for (int i = 0; i < operations; ++i) {
        const Stress::Operation& operation = stress.pickOperation();
        qInfo("stress: operation %d, %s", i, operation.name);
        // Lives until the end of the loop body, so the events that the operation leaves behind are
        // timed with it.
        const Watchdog watchdog(operation.name);
        (stress.*operation.run)();
        QCoreApplication::processEvents();
    }
    {
        const Watchdog watchdog("tidying up");
        stress.tidyUp();
    }

    Resources end;
    // Fewer than at the start is fine. Each try measures anew, as threads may take a while to end,
    // and the last reading is what gets printed.
    const bool returned = waitUntil([&] {
        end = {};
        return end.threads <= start.threads && end.descriptors <= start.descriptors;
    });
    std::printf("seed %u, %d operations: threads %d -> %d, file descriptors %d -> %d\n", seed, operations,
                start.threads, end.threads, start.descriptors, end.descriptors);
    return returned ? 0 : 1;
}
