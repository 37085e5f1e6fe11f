#pragma once

#include "recording/ClassroomFeed.h"
#include "recording/LessonWriter.h"
#include "recording/Recorder.h"

/// Records a lesson's picture and sound into a file, a push, or both.
///
/// Every recording ends with `closed`, when its outputs have been finished. One that was not stopped also
/// gives `failed`: before `closed` for a fault of the video source or a stalled push, otherwise after it.
class ZavAVRecorder final : public Recorder {
    Q_OBJECT

public:
    ZavAVRecorder(RecordingTarget target, ClassroomScene scene, bool micIncluded);

    void pause_record() override;
    void resume_record() override;
    void changeVideoRecordMode(const QString& mode);

public slots:
    void open_screen(int x, int y, int width, int height);
    void close_screen();
    void resize_screen(int x, int y, int width, int height);

signals:
    /// A write's result, and the bytes written since the last report.
    void pushing(int ret, int size);
    void closed();

private:
    void announce() override;
    void record(const RecordingTarget& target, ZavAudioPcmRecorder& sound) override;

    // The steps of a recording. Those with a result return whether it goes on.
    bool startVideo();
    bool openOutputs();
    bool startSound(ZavAudioPcmRecorder& sound);
    void interleave(ZavAudioPcmRecorder& sound);
    void writeOutTheRest(ZavAudioPcmRecorder& sound);
    void reportEnd();

    bool goesOn();
    bool fail(ZavCameraError error);
    int waitFor(const std::function<bool()>& condition);
    void processFirstAudioGot(qulonglong timeStamp);

    ClassroomScene m_scene;

    // Of the present recording.
    std::optional<LessonWriter> m_writer;
    std::optional<ClassroomFeed> m_video;
    std::optional<ZavCameraError> m_failure;
    bool m_soundWasStarted = false;
    std::atomic<int64_t> _audioTimeStamp = 0; ///< Of the first sound, in microseconds; 0 until that has come.
};
