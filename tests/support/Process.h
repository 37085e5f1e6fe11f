#pragma once

#include <QProcess>

/// A child process that ends with this object, and with this process however that ends.
/// Throws when the program can't be started.
class Process : public QProcess {
public:
    /// Standard output goes to `outputFile`; with none it can be read from this object.
    Process(const QString& program, const QStringList& arguments, const QString& outputFile = {});
    ~Process() override;

    void sendSignal(int number);

private:
    void setupChildProcess() override;
};

struct ProgramResult {
    int exitCode = 0; ///< -1 after a crash.
    QByteArray output;
    QByteArray errors;
};

/// Runs a program to its end.
ProgramResult runProgram(const QString& program, const QStringList& arguments);

/// Runs a program to its end and returns its output. Throws unless it succeeds.
QByteArray outputOf(const QString& program, const QStringList& arguments);

/// Empty when the file can't be read.
QByteArray contentsOf(const QString& path);

/// What this process holds right now.
int threadCount();
int fileDescriptorCount();
double residentMebibytes();
/// What is allocated and not yet freed, whether or not its pages were touched or used before.
double heapMebibytes();

/// Whether a process, by default this one, has the file open.
bool isOpen(const QString& path, const QString& processId = "self");
