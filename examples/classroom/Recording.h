#pragma once

#include <PlayerAVRecorder.h>

#include <QStringList>

#include <memory>

/// Records one window, with what the engine plays, to a file or a server or both.
class Recording : public QObject {
    Q_OBJECT

public:
    /// `file` takes the first recording. Later ones, and one with nowhere else to go, are named by their
    /// time.
    Recording(QString windowTitle, QString file, QString pushUrl);

    void start();
    void stop();

    /// True until the outputs are finished, which is a little after `stop`.
    bool isRunning() const { return m_running; }
    const QStringList& files() const { return m_files; }

signals:
    void failed(const QString& reason);

private:
    const QString m_windowTitle;
    const QString m_pushUrl;
    QString m_nextFile;
    QStringList m_files;
    bool m_running = false;
    const std::unique_ptr<PlayerAVRecorder> m_recorder{CreateAVRecorder()};
};
