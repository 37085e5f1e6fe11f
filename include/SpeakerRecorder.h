#pragma once

#include "ZavExport.h"

#include <QObject>
#include <QString>

#include <memory>

class AudioRecorderFacade;

/// Records what is played, with the microphone mixed in while a microphone player is open. That is the
/// engine's own playout, unless the latest `PlayerAVRecorder::startAVRecorder` asked for the system's sound.
///
/// The file is mono, 44.1 kHz, 64 kbit/s: MP3 for the suffix "mp3", otherwise AAC in the container that the
/// suffix names. Whatever ends a recording, its file is finished a moment later; the process waits for that
/// when it exits. Use the object on one thread, where its signals come too. No call waits for the recording.
class ZAV_EXPORT SpeakerRecorder : public QObject {
    Q_OBJECT

public:
    /// `parent` is not used: the caller owns the object.
    explicit SpeakerRecorder(QObject* parent = nullptr);
    ~SpeakerRecorder() override;

    /// Returns 0, or -1 while a recording runs. What goes wrong later comes as `failed`. `flag` is ignored.
    int startRecorder(QString filePath, bool flag = false);

    /// These return 0, or -1 when no recording runs. The file leaves out the time of a pause.
    int stopRecorder();
    int pauseRecorder();
    int resumeRecorder();

signals:
    /// Carries the start to the recording's thread.
    void requestRecord();

    /// The file can't be written, or no sound came for 10 s while the process ran. The recording is over, and
    /// a new one may start.
    void failed();

    /// No sound was captured for 10 s while the process ran. `failed` follows.
    void aCaptureExcept();
    /// The sound source can't be opened. `failed` follows.
    void aOpenExcept();
    /// Never comes.
    void aCheckOutput();

private:
    const std::unique_ptr<AudioRecorderFacade> m_facade;
};
