/*
 * Turns processor clocks and counters into cost per unit of work, and prints the results as rows
 * of a Markdown table. Measurements pass through cpuPerUnitOf, which warms up, then divides the
 * processor time of a window by the units done in it. medians repeats a set of measurements in
 * turns, and compare feeds its two results to printComparison, with the engine first.
 */
#include "Measure.h"

#include "core/Clock.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double cpuPerUnitOf(pid_t process, const std::function<void(std::chrono::milliseconds)>& work,
                    const std::function<double()>& units)
{
    const double unitsAtStart = units();
    const int64_t deadlineMs = Clock::nowMs() + 60'000;
    // Repeats whole rounds until the count differs from done. At least one unit therefore falls
    // within the window, and the division below can't be by zero. The deadline covers warm-up and
    // window together and is checked between rounds, so a round that has begun is finished.
    const auto workUntilBeyond = [&](double done, std::chrono::milliseconds duration) {
        do {
            if (Clock::nowMs() > deadlineMs)
                qFatal("bench: the work that is to be measured does not happen");
            work(duration);
        } while (units() == done);
    };

    workUntilBeyond(unitsAtStart, effort.warmUp);
    const double unitsBefore = units();
    const double cpuBefore = cpuMs(process);
    workUntilBeyond(unitsBefore, effort.window);
    // For example, 120 ms of processor time over 60 frames gives 2 ms a frame.
    return (cpuMs(process) - cpuBefore) / (units() - unitsBefore);
}

} // namespace

double cpuMs(pid_t process)
{
    // The clock covers all threads of the process, and process 0 means the caller.
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(process, &clock) != 0 || clock_gettime(clock, &time) != 0)
        qFatal("bench: process %d is gone", process);
    return time.tv_sec * 1e3 + time.tv_nsec / 1e6;
}

void idleFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuPerUnit(const std::function<void(std::chrono::milliseconds)>& work,
                  const std::function<double()>& units)
{
    return cpuPerUnitOf(0, work, units);
}

double cpuPerSecond(pid_t process)
{
    // The units are elapsed seconds, which always advance, so one round of warm-up and one of the
    // window are enough.
    return cpuPerUnitOf(process, idleFor, [] { return Clock::nowUs() / 1e6; });
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    // An even number of values gives the upper of the middle two, and an empty list makes at()
    // throw.
    return values.at(values.size() / 2);
}

std::vector<double> medians(const std::vector<std::function<double()>>& measurements)
{
    std::vector<std::vector<double>> samples(measurements.size());
    // At least one run is needed, as median can't take an empty list.
    for (int run = 0; run < effort.runs; ++run) {
        for (size_t i = 0; i < measurements.size(); ++i)
            samples[i].push_back(measurements[i]());
    }
    std::vector<double> result(samples.size());
    std::ranges::transform(samples, result.begin(), median);
    return result;
}

void printHeader()
{
    std::printf("| work | engine | baseline | result | target |\n|---|---|---|---|---|\n");
}

void printRow(const QString& work, const QString& engine, const QString& baseline, double result,
              double limit, const char* unit)
{
    std::printf("| %s | %s | %s | %.2f %s | %g %s%s |\n", qPrintable(work), qPrintable(engine),
                qPrintable(baseline), result, unit, limit, unit, result <= limit ? "" : " **missed**");
    // qFatal aborts without flushing, so the rows printed so far would be lost if a later
    // benchmark failed.
    std::fflush(stdout);
}

void printComparison(const QString& work, const char* per, double engineMs, double baselineMs, double limit)
{
    // 0.5 ms against 0.4 ms gives 1.25 x, which misses a limit of 1.2.
    printRow(work, QString::asprintf("%.3g ms a %s", engineMs, per), QString::asprintf("%.3g ms", baselineMs),
             engineMs / baselineMs, limit, "x");
}

void compare(const QString& work, const char* per, const std::function<double()>& engine,
             const std::function<double()>& baseline, double limit)
{
    const std::vector<double> cpu = medians({engine, baseline});
    printComparison(work, per, cpu[0], cpu[1], limit);
}
