#pragma once

#include "audio/engine/send/AudioReader.h"
#include "audio/engine/send/DeleteOnItsThread.h"

#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>

/// The capture thread of one open sending player: it makes the device and runs its loop, and with it the
/// send chain. The slot runs on that thread; the rest belongs to the host's, but for `letGo`.
class AudioParser final : public QObject {
    Q_OBJECT

public:
    /// Starts the thread, which then waits for `startParsePacket`. Both states must outlive the parser.
    AudioParser(SenderState& sender, local_audio_state& capture);
    /// Ends the capture first. `startParsePacket` must have been asked for.
    ~AudioParser() override;

    /// Where a host's slot for the player's signals may run: inside the capture loop.
    bool isCaptureThread() const { return QThread::currentThread() == m_thread.get(); }

    /// Ends the capture from the capture thread, which can't wait for itself: stops the device and returns.
    /// Once the loop has returned, the thread releases the parser and `capture`. The sender is not touched
    /// again, so the player may go at once.
    static void letGo(std::unique_ptr<AudioParser> parser, std::unique_ptr<local_audio_state> capture);

    /// Ends the capture, from any thread. From the player's own, it waits for the capture thread, unless
    /// that is calling the host, which may wait for the player's thread: it lets go of it then.
    static void end(std::unique_ptr<AudioParser> parser, std::unique_ptr<local_audio_state> capture);

public slots:
    /// The thread's only work. Returns when the capture has failed or been ended.
    void startParsePacket();

signals:
    void finished();
    void readAudioRequested();
    /// The device is capturing, or has failed to. May come twice.
    void openfinished();

private:
    bool local_parse();
    bool openMicrophone();
    bool openDesktopSound();
    bool initialize();
    bool capture();

    void endCapture();
    /// Once the device is there, stops it. The loop then returns. False when `letGoOfACall` let go of a call
    /// into the host that the open makes.
    bool stopCapture(const std::function<bool()>& letGoOfACall);
    bool waitForOpen(const std::function<bool()>& letGoOfACall);
    bool waitForThread(const std::function<bool()>& letGoOfACall);
    /// False once the process exits.
    bool beginLoop();
    static void endEveryCapture(QDeadlineTimer deadline);

    SenderState& m_sender;
    local_audio_state& m_capture;
    /// The player's, which may go while the thread is in one of its slots.
    const std::shared_ptr<SignalDoor> m_playerDoor = m_sender.door;
    std::unique_ptr<local_audio_state> m_ownCapture; ///< Null unless let go.
    const std::unique_ptr<QThread, DeleteOnItsThread> m_thread{new QThread};
    QSemaphore m_opened;
    std::unique_ptr<AudioDeviceGeneric> m_device; ///< The capture thread's until that has ended.
    std::unique_ptr<AudioReader> m_reader;
    bool m_hasEnded = false;
    bool m_hasStopped = false;

    // Guarded by the lock of the list of live parsers, which the exit goes through.
    bool m_isLooping = false; ///< From the start of the capture loop on; `m_device` is there.
    bool m_hasThreadEnded = false;
};
