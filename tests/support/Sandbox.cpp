/*
 * Cuts the test process off from the user's desktop and starts private display, sound and RTMP
 * servers in its place. Each server class passes `launch` a test for readiness, and its
 * constructor returns once that test succeeds. Servers are found through environment variables or
 * a port, and their files lie in a temporary directory that belongs to the object.
 */
#include "support/Sandbox.h"

#include "support/Wait.h"

#include <QFile>

#include <csignal>
#include <stdexcept>

#include <netinet/in.h>
#include <unistd.h>

namespace {

int freeLoopbackPort()
{
    sockaddr_in address{};
    // The port stays 0, which asks the kernel to pick a free one; `getsockname` then reads which
    // it was. Closing the probe leaves the number for the server to bind.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;

    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    auto* const generic = reinterpret_cast<sockaddr*>(&address);
    const bool found = bind(probe, generic, size) == 0 && getsockname(probe, generic, &size) == 0;
    close(probe);
    if (!found)
        throw std::runtime_error("no free port on the loopback interface");
    return ntohs(address.sin_port);
}

} // namespace

void leaveTheDesktopAlone()
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("ZAV_VIRTUAL_CAMERA");
    qputenv("PULSE_SERVER", "unix:/nonexistent");
    qputenv("QT_QPA_PLATFORM", "minimal");
}

void Server::launch(const QString& kind, const std::function<bool()>& isReady, const QStringList& extra)
{
    // A second launch replaces the old process but keeps the directory, so a restarted server
    // finds the same paths.
    m_process = std::make_unique<Process>(ZAV_SERVE_SCRIPT, QStringList{kind, m_directory.path()} + extra);
    const auto hasEnded = [this] { return m_process->state() == QProcess::NotRunning; };
    // Waiting stops as soon as the process ends. The second `hasEnded` is needed because files of
    // an earlier run could make `isReady` true for a server that has just died.
    if (!waitUntil([&] { return hasEnded() || isReady(); }) || hasEnded())
        throw std::runtime_error(kind.toStdString() +
                                 " server did not start: " + m_process->readAllStandardError().toStdString());
}

void Server::kill()
{
    m_process->sendSignal(SIGKILL);
    m_process->waitForFinished();
}

void Server::freeze()
{
    m_process->sendSignal(SIGSTOP);
}

void Server::thaw()
{
    m_process->sendSignal(SIGCONT);
}

DisplayServer::DisplayServer()
{
    // The line break shows that the number has been written in full: "99" and a line break become
    // the display ":99".
    launch("display", [this] { return contentsOf(path("display")).endsWith('\n'); });
    qputenv("DISPLAY", ':' + contentsOf(path("display")).trimmed());
}

SoundServer::SoundServer()
{
    // Set before `start`, because the `pactl` calls in there already need it to reach this server.
    qputenv("PULSE_SERVER", "unix:" + path("socket").toUtf8());
    start();
}

void SoundServer::start()
{
    // The probe does part of the setup too: it succeeds once the server answers and "mic" exists,
    // and leaves "mic" as the default source.
    launch("sound", [] { return runProgram("pactl", {"set-default-source", "mic"}).exitCode == 0; });
    pactl({"set-default-sink", "speaker"});
}

QString SoundServer::pactl(const QStringList& arguments) const
{
    return outputOf("pactl", arguments).trimmed();
}

void SoundServer::plugSpeaker(const QString& name) const
{
    pactl({"load-module", "module-null-sink", "sink_name=" + name, "rate=48000", "norewinds=1",
           "sink_properties=device.description=" + name});
}

void SoundServer::plugMicrophone(const QString& sink) const
{
    // `runProgram` ignores a failure here, as there may be no microphone to unload after
    // `unplugMicrophone`.
    runProgram("pactl", {"unload-module", "module-remap-source"});
    pactl({"load-module", "module-remap-source", "master=" + sink + ".monitor", "source_name=mic",
           "source_properties=device.description=Microphone"});
    pactl({"set-default-source", "mic"});
}

void SoundServer::unplugMicrophone() const
{
    pactl({"unload-module", "module-remap-source"});
}

RtmpServer::RtmpServer()
    : m_port(freeLoopbackPort())
{
    // nginx writes its process id once it listens.
    launch("rtmp", [this] { return QFile::exists(path("nginx.pid")); }, {QString::number(m_port)});
}

QString RtmpServer::applicationUrl() const
{
    return QString("rtmp://127.0.0.1:%1/live").arg(m_port);
}

bool RtmpServer::hasFinished(const QString& stream) const
{
    // An existing file may still be growing, so the server must also have closed it.
    return QFile::exists(recording(stream)) && !isOpen(recording(stream), QString::number(processId()));
}
