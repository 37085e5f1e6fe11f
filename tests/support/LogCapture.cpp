#include "support/LogCapture.h"

#include <algorithm>
#include <mutex>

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

bool isQtMisuse(const QString& line)
{
    const auto classes = {"QObject:", "QThread:", "QMetaObject:", "QBasicTimer:", "QSocketNotifier:"};
    return std::ranges::any_of(classes, [&line](const char* prefix) { return line.startsWith(prefix); });
}
