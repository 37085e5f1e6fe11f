/*
 * Runs classroom recordings for the host, one at a time, each on its own worker. A start builds
 * the scene, connects the worker in both directions and queues `start_record`. A stop only asks
 * the recording to end: the worker is kept until its `closed` signal arrives, and until then
 * another start is refused. Terminating lets go of the worker at once. The numbers in `Recordings`
 * decide which late signals still count.
 */
#include "PlayerAVRecorder.h"

#include "ZavExternalMediaManager.h"
#include "audio/devices/core/AudioWindowsCoreSndLoopBack.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "recording/ZavAVRecorder.h"

#include <QDebug>
#include <QThread>

namespace {

constexpr int kCanRecord = 0;
constexpr int kNoSpeaker = 2;
constexpr int kCannotCapture = 5;

int probeSystemSound()
{
    using Loopback = AudioWindowsCoreSndLoopBack;
    Loopback loopback;
    const int result = loopback.Initialize(nullptr, false, 20);
    loopback.Terminate();
    if (result == Loopback::kMixFormatRefused || result == Loopback::kLoopbackRefused)
        return kCannotCapture;
    // Here -1 counts as a missing speaker, and a result that is neither that nor one of the two
    // refusals counts as able to record.
    return result == -1 ? kNoSpeaker : kCanRecord;
}

int probeOwnPlayout()
{
    std::vector<_ZavAudioOutDevInfo> speakers;
    ZavExternalMediaManager::instance()->listAudioOutDevices(speakers);
    if (speakers.empty())
        return kNoSpeaker;
    qWarning("avrecord has output device");
    return kCanRecord;
}

} // namespace

/// Recordings are numbered, because a terminated one still sends signals while the next is running.
struct PlayerAVRecorder::Recordings {
    WorkerPtr<ZavAVRecorder> worker; ///< Null between recordings.
    int lastStarted = 0;
    // Equal to `lastStarted` once the newest recording has been stopped.
    int lastStopped = 0;
    std::vector<QMetaObject::Connection> incoming; ///< From other threads.
};

PlayerAVRecorder* CreateAVRecorder()
{
    return new PlayerAVRecorder;
}

PlayerAVRecorder::PlayerAVRecorder(QObject*)
    : m_recordings(std::make_unique<Recordings>())
{
}

PlayerAVRecorder::~PlayerAVRecorder()
{
    stopAVRecorder();

    // Qt leaks a connection whose receiver goes in the middle of a signal.
    for (const QMetaObject::Connection& connection : m_recordings->incoming)
        disconnect(connection);
}

int PlayerAVRecorder::startAVRecorder(QString filePath, QString pushUrl, QString tcUrl, QString mode,
                                      QString logoPath, QString logoDigest, bool micIncluded,
                                      bool recordSystemAudio, bool watermark, QString resolution)
{
    // A width and height of -1 fail the test for an overlay, so the scene gets none.
    return startAVRecorder(filePath, pushUrl, tcUrl, mode, -1, -1, -1, -1, logoPath, logoDigest, micIncluded,
                           recordSystemAudio, watermark, resolution);
}

int PlayerAVRecorder::startAVRecorder(QString filePath, QString pushUrl, QString tcUrl, QString mode, int x,
                                      int y, int width, int height, QString logoPath, QString logoDigest,
                                      bool micIncluded, bool recordSystemAudio, bool watermark,
                                      QString resolution)
{
    qInfo() << "record system audio :" << recordSystemAudio;
    ZavAudioProcess::instance()->setSelfCaptureFlag(!recordSystemAudio);
    if (m_recordings->worker) {
        qWarning("stop av recorder firstly");
        return -1;
    }

    ClassroomScene scene{mode, std::nullopt, watermark, logoPath, logoDigest, resolution};
    if (width > 0 && height > 0)
        scene.overlay = QRect(x, y, width, height);
    m_recordings->worker =
        makeWorker<ZavAVRecorder>(RecordingTarget{filePath, pushUrl, tcUrl}, std::move(scene), micIncluded);
    connectWorker();

    // Connected for this one emission, so that the request for a later recording can't reach this
    // worker as well.
    const auto request = connect(this, &PlayerAVRecorder::requestAVRecord, m_recordings->worker.get(),
                                 &Recorder::start_record);
    emit requestAVRecord();
    disconnect(request);
    qInfo().nospace() << "start record : mic_included = " << micIncluded
                      << " startAVRecorder thread = " << QThread::currentThread();
    return 0;
}

void PlayerAVRecorder::connectWorker()
{
    ZavAVRecorder* const worker = m_recordings->worker.get();
    connect(this, &PlayerAVRecorder::requestOpenScreen, worker, &ZavAVRecorder::open_screen);
    connect(this, &PlayerAVRecorder::requestCloseScreen, worker, &ZavAVRecorder::close_screen);
    connect(this, &PlayerAVRecorder::requestResizeScreen, worker, &ZavAVRecorder::resize_screen);

    const int number = ++m_recordings->lastStarted;
    const auto listen = [this](auto* sender, auto signal, auto slot) {
        m_recordings->incoming.push_back(connect(sender, signal, this, slot));
    };
    // The number is captured by value, so each connection remembers the recording it was made for.
    // Signals of an older recording are dropped as soon as a newer one has started.
    const auto forward = [&]<typename... Args>(auto signal, void (PlayerAVRecorder::*ownSignal)(Args...)) {
        listen(worker, signal, [this, number, ownSignal](Args... args) {
            if (number == m_recordings->lastStarted)
                emit(this->*ownSignal)(args...);
        });
    };
    // A handle turns false once its connection is gone, as when its worker was destroyed. Dropping
    // those keeps the list from growing with every recording.
    std::erase_if(m_recordings->incoming, std::logical_not());

    forward(&ZavAVRecorder::pushing, &PlayerAVRecorder::pushing);
    forward(&ZavAVRecorder::aCaptureExcept, &PlayerAVRecorder::aCaptureExcept);
    forward(&ZavAVRecorder::aOpenExcept, &PlayerAVRecorder::aOpenExcept);
    forward(&ZavAVRecorder::aMicDataExcept, &PlayerAVRecorder::aMicDataExcept);
    // A recording that was stopped fails no more, even with a failure that was on its way; one that a later
    // one replaced is past.
    listen(worker, &ZavAVRecorder::failed, [this, number](ZavCameraError error) {
        // After recording 1 is stopped both numbers are 1, and its failure is dropped because 1 >
        // 1 is false; recording 2 passes with 2 > 1.
        if (number == m_recordings->lastStarted && number > m_recordings->lastStopped)
            emit failed(error);
    });
    listen(worker, &ZavAVRecorder::closed, [this, number] {
        // If recording 1 was terminated and 2 is running, a late `closed` from 1 must not pass,
        // since `processClosed` would release the worker of 2. With no worker left there is
        // nothing to release by mistake, and it passes.
        if (number == m_recordings->lastStarted || !m_recordings->worker)
            processClosed();
    });
    // The manager is shared by all recordings, so the first one's connection serves the later ones
    // too; another for each would repeat `aCheckOutput`.
    if (number == 1) {
        listen(ZavExternalMediaManager::instance(), &ZavExternalMediaManager::AudioOutputChangedSig,
               &PlayerAVRecorder::aCheckOutput);
    }
}

int PlayerAVRecorder::changeVideoRecordMode(QString mode)
{
    if (m_recordings->worker)
        m_recordings->worker->changeVideoRecordMode(mode);
    return 0;
}

int PlayerAVRecorder::stopAVRecorder()
{
    if (!m_recordings->worker) {
        qWarning("begin av recorder firstly");
        return -1;
    }
    // Cuts just the signals from here to the worker, so that screen requests no longer reach it.
    // Its own signals still arrive, and `closed` is needed to release it.
    disconnect(m_recordings->worker.get());
    m_recordings->lastStopped = m_recordings->lastStarted;
    m_recordings->worker->stop_record();
    return 0;
}

int PlayerAVRecorder::terminateAVRecorder()
{
    qInfo("terminateAVRecorder is called");
    if (stopAVRecorder() == 0) {
        // The worker's own `closed` isn't awaited, so the signal is emitted here, after the worker
        // has gone and a slot can start again.
        m_recordings->worker.reset();
        emit closed();
        qInfo("teminated av recorder successfully");
    }
    return 0;
}

void PlayerAVRecorder::recordMicphone(bool flag)
{
    qInfo().nospace() << "recordMicphone flag is " << flag;
    if (m_recordings->worker)
        m_recordings->worker->recordMicphone(flag);
    else
        qInfo("av recorder is not created");
}

int PlayerAVRecorder::canAVrecord(bool systemAudio)
{
    qInfo() << "To check av record, sys audio flag is :" << systemAudio;
    return systemAudio ? probeSystemSound() : probeOwnPlayout();
}

void PlayerAVRecorder::openScreen(int x, int y, int width, int height)
{
    // Sent as a signal so that it is carried out on the worker's thread; with no worker connected
    // it goes nowhere.
    emit requestOpenScreen(x, y, width, height);
}

void PlayerAVRecorder::closeScreen()
{
    emit requestCloseScreen();
}

void PlayerAVRecorder::resizeScreen(int x, int y, int width, int height)
{
    emit requestResizeScreen(x, y, width, height);
}

void PlayerAVRecorder::processClosed()
{
    // Released first, since a slot of `closed` may start the next recording, which is refused
    // while a worker remains.
    m_recordings->worker.reset();
    emit closed();
    qInfo("avRecorder receive closed signal");
}
