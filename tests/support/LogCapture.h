#pragma once

#include <QStringList>

/// Collects what every thread logs while it exists. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    Q_DISABLE_COPY_MOVE(LogCapture)

    QStringList lines() const;

    /// The number of lines that hold `text`.
    int count(const QString& text) const { return lines().filter(text).size(); }
    bool contains(const QString& text) const { return count(text) > 0; }
};

/// Whether this is one of the warnings with which Qt lets an object be misused across threads.
bool isQtMisuse(const QString& line);
