#pragma once

#include "video/pipeline/VideoSource.h"

#include <string>

class VideoEncoder;
class VideoUploader;

/// The outgoing camera: previews it, and encodes and sends it at 15 pictures a second.
/// Changes take effect a moment after the call, on the stage that they concern.
class LiveWebcam : public VideoSource {
    Q_OBJECT

public:
    /// `resolution` is a `ZavVideoResolution`.
    LiveWebcam(const std::string& device, int senderId, QSize outputSize, bool uploading, bool flipped,
               float bitrateX, int resolution);
    ~LiveWebcam() override;

    bool isOnLive() const;
    bool doesFlip() const;
    float getBitrateX() const;
    int getResolution() const;

    /// The camera's own size; 0 until it has opened.
    int getWidth() const;
    int getHeight() const;

public slots:
    void pauseUploading() { emit PauseUploading(); }
    void resumeUploading() { emit ResumeUploading(); }
    void startFlip() { emit StartFlip(); }
    void stopFlip() { emit StopFlip(); }
    void setBitrateX(float times) { emit SetBitrateX(times); }

    /// The position is not used.
    void changeOutput(int x, int y, int width, int height) override;

signals:
    void PauseUploading();
    void ResumeUploading();
    void StartFlip();
    void StopFlip();
    void SetBitrateX(float times);

private:
    void windDown() override;
    void connectPipeline();
    void cameraOpenedCheck();

    const WorkerPtr<VideoEncoder> m_encoder;
    const WorkerPtr<VideoUploader> m_uploader;
};
