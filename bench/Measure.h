#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

#include <sys/types.h>

using namespace std::chrono_literals;

/// How long and how often things are measured.
struct Effort {
    int runs = 3;
    std::chrono::milliseconds warmUp = 2s;
    std::chrono::milliseconds window = 4s;
};
inline Effort effort;

/// Processor time in milliseconds, of this process unless another is named.
double cpuMs(pid_t process = 0);

/// Runs the event loop without polling, so that waiting costs nothing.
void idleFor(std::chrono::milliseconds duration);

/// Milliseconds of processor time for each unit of work, once warmed up. `work` carries on for the time it is
/// given, and `units` counts what has been done so far.
double cpuPerUnit(const std::function<void(std::chrono::milliseconds)>& work,
                  const std::function<double()>& units);

/// Milliseconds of processor time for each second, of whatever runs in the background, once warmed up.
double cpuPerSecond(pid_t process = 0);

double median(std::vector<double> values);

/// The median of each measurement. They take turns, so that a change in the machine's mood meets them all.
std::vector<double> medians(const std::vector<std::function<double()>>& measurements);

void printHeader();

/// `result` meets the target when it is at most `limit`.
void printRow(const QString& work, const QString& engine, const QString& baseline, double result,
              double limit, const char* unit);

/// A row of processor times and their ratio.
void printComparison(const QString& work, const char* per, double engineMs, double baselineMs, double limit);

void compare(const QString& work, const char* per, const std::function<double()>& engine,
             const std::function<double()>& baseline, double limit);
