/*
 * Collects log lines through a Qt message handler, and standard error by pointing its descriptor
 * at a temporary file. Both pass back what they replaced when they are destroyed.
 */
#include "support/LogCapture.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex mutex;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& line)
{
    const std::lock_guard lock(mutex);
    captured.append(line);
    previousHandler(type, context, line);
}

} // namespace

LogCapture::LogCapture()
{
    // Held across the installation, so that a message from another thread waits in `capture` until
    // `previousHandler` is set.
    const std::lock_guard lock(mutex);
    captured.clear();
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::lines() const
{
    const std::lock_guard lock(mutex);
    return captured;
}

StderrCapture::StderrCapture()
    : m_saved(dup(STDERR_FILENO))
    , m_collecting(open("/tmp", O_TMPFILE | O_RDWR, 0600))
{
    // Text still buffered from before belongs to the old stream, so it must leave before the
    // descriptor changes.
    std::fflush(stderr);
    dup2(m_collecting, STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    close(m_collecting);
}

QStringList StderrCapture::lines() const
{
    std::fflush(stderr);
    QFile file;
    // The duplicate shares its file offset with the redirected stream. Reading to the end
    // therefore puts the offset back where later output must go, and closing the duplicate leaves
    // the stream open.
    if (!file.open(dup(m_collecting), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || !file.seek(0))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool isQtMisuse(const QString& line)
{
    const auto classes = {"QObject:", "QThread:", "QMetaObject:", "QBasicTimer:", "QSocketNotifier:"};
    return std::ranges::any_of(classes, [&line](const char* prefix) { return line.startsWith(prefix); });
}
