#pragma once

#include "support/Process.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

/// Cuts this process off from the user's display and sound server. Call it before Qt starts.
void leaveTheDesktopAlone();

/// One private server, run by scripts/serve. Throws when it does not come up.
class Server {
public:
    /// Ends the server as a crash would.
    void kill();
    /// Keeps its connections open, but answers nothing any more.
    void freeze();
    void thaw();

protected:
    void launch(const QString& kind, const std::function<bool()>& isReady, const QStringList& extra = {});
    QString path(const QString& name) const { return m_directory.filePath(name); }
    qint64 processId() const { return m_process->processId(); }

private:
    QTemporaryDir m_directory;
    std::unique_ptr<Process> m_process;
};

/// A black X display of 1280 x 720, which DISPLAY names from now on.
class DisplayServer : public Server {
public:
    DisplayServer();
};

/// A PulseAudio server, which PULSE_SERVER names from now on. Its default sink is "speaker". Its default
/// source is "mic", which hears what is played into the sink "room".
class SoundServer : public Server {
public:
    SoundServer();

    /// Starts again, on the same socket, after `kill`.
    void start();

    QString pactl(const QStringList& arguments) const;

    void plugSpeaker(const QString& name) const;
    /// Replaces "mic" by one that hears the monitor of `sink`; with "speaker", that is a perfect echo.
    void plugMicrophone(const QString& sink = "room") const;
    void unplugMicrophone() const;
};

/// An RTMP server on the loopback interface that records whatever is pushed to it.
class RtmpServer : public Server {
public:
    RtmpServer();

    QString applicationUrl() const;
    QString pushUrl(const QString& stream) const { return applicationUrl() + '/' + stream; }
    QString recording(const QString& stream) const { return path(stream + ".flv"); }

    /// Whether the stream has been pushed, and its recording closed.
    bool hasFinished(const QString& stream) const;

private:
    int m_port;
};
