/*
 * Runs helper programs and measures what processes hold, mostly by reading /proc. `Process` ties a
 * child's life to its object; `runProgram` waits for one to end and collects its output, and
 * `outputOf` adds a check of the exit code. The counts are snapshots, to be compared before and
 * after some work.
 */
#include "support/Process.h"

#include <QDir>

#include <csignal>
#include <fstream>
#include <stdexcept>

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kProgramDeadlineMs = 120'000;

int entryCount(const QString& directory)
{
    // `System` is needed to list descriptors whose links lead to no ordinary file, such as sockets
    // and pipes.
    return QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

} // namespace

Process::Process(const QString& program, const QStringList& arguments, const QString& outputFile)
{
    // With no input to read, a program can't wait for the keyboard. Both redirections must be set
    // before `start`.
    setStandardInputFile(nullDevice());
    if (!outputFile.isEmpty())
        setStandardOutputFile(outputFile);
    start(program, arguments);
    if (!waitForStarted())
        throw std::runtime_error("can't start " + program.toStdString());
}

Process::~Process()
{
    // Asked nicely first, so that a server removes its sockets.
    sendSignal(SIGCONT);
    sendSignal(SIGTERM);
    if (!waitForFinished(5000)) {
        sendSignal(SIGKILL);
        waitForFinished();
    }
}

void Process::sendSignal(int number)
{
    // Once the child has ended, its process id reads as 0, and `kill` with 0 would signal this
    // process's own group.
    if (state() != NotRunning)
        ::kill(static_cast<pid_t>(processId()), number);
}

void Process::setupChildProcess()
{
    // Runs in the child before the program is loaded, and the setting outlasts that loading. The
    // kernel then sends the signal when the parent thread ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

ProgramResult runProgram(const QString& program, const QStringList& arguments)
{
    Process process(program, arguments);
    // On a timeout the exception destroys `process`, whose destructor ends the child.
    if (!process.waitForFinished(kProgramDeadlineMs))
        throw std::runtime_error(program.toStdString() + " did not end");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray outputOf(const QString& program, const QStringList& arguments)
{
    const ProgramResult result = runProgram(program, arguments);
    if (result.exitCode != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + result.errors.toStdString());
    return result.output;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int threadCount()
{
    return entryCount("/proc/self/task");
}

int fileDescriptorCount()
{
    return entryCount("/proc/self/fd");
}

bool isOpen(const QString& path, const QString& processId)
{
    // The links are compared as text, so `path` must be absolute and spelled as the kernel
    // resolves it. A process that has gone has no entries, which gives false.
    const QFileInfoList descriptors = QDir("/proc/" + processId + "/fd").entryInfoList(QDir::Files);
    return std::ranges::any_of(descriptors,
                               [&](const QFileInfo& link) { return link.symLinkTarget() == path; });
}

double residentMebibytes()
{
    double mappedPages = 0;
    double residentPages = 0;
    // The first two fields count pages: 25,600 resident pages of 4096 bytes are 100 MiB.
    std::ifstream("/proc/self/statm") >> mappedPages >> residentPages;
    return residentPages * getpagesize() / (1 << 20);
}

double heapMebibytes()
{
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that malloc maps on their own are missing from `uordblks`; `hblkhd` holds them.
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
}
