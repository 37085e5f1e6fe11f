#pragma once

#include "video/pipeline/VideoSource.h"

class VideoEncoder;
class VideoUploader;

/// The outgoing screen share: encodes and sends a rectangle of the desktop at 6 pictures a second.
class LiveScreen : public VideoSource {
    Q_OBJECT

public:
    LiveScreen(int senderId, int x, int y, int width, int height, float bitrateX);
    ~LiveScreen() override;

    float getBitrateX() const;

public slots:
    void changeOutput(int x, int y, int width, int height) override
    {
        emit ChangeOutput(x, y, width, height);
    }
    void setBitrateX(float times) { emit SetBitrateX(times); }

signals:
    void SetBitrateX(float times);

private:
    void windDown() override;
    void connectPipeline();

    const WorkerPtr<VideoEncoder> m_encoder;
    const WorkerPtr<VideoUploader> m_uploader;
};
