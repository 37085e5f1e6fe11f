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

/// Collects what is written to the standard error stream while it exists, around Qt's log. One at a time.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    Q_DISABLE_COPY_MOVE(StderrCapture)

    QStringList lines() const;

private:
    int m_saved;      ///< The stream as it was.
    int m_collecting; ///< A file without a name.
};

/// Whether this is one of the warnings with which Qt lets an object be misused across threads.
bool isQtMisuse(const QString& line);
