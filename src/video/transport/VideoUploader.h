#pragma once

#include "core/Worker.h"
#include "video/VideoPacket.h"

#include <atomic>
#include <cstdint>
#include <span>

/// The last stage of a sending pipeline: numbers each packet and hands it to the host in slices.
/// After a failed send it waits for a key frame, so that no receiver gets a frame that builds on a lost one.
/// Its slots, and the host's callback, run on its own thread. It never raises `failed`.
class VideoUploader : public Worker {
    Q_OBJECT

public:
    VideoUploader(int senderId, bool uploading);
    ~VideoUploader() override;

    /// Any thread.
    bool isUploading() const { return m_uploading; }

public slots:
    void process(const VideoPacket& vp);
    void pause();
    void resume();

private:
    static constexpr uint32_t initialSeq = 1;

    bool sendSlices(std::span<const uint8_t> frameBuffer, uint32_t seq);
    virtual bool send(int senderId, const char* slice, unsigned int length) = 0;

    const int m_senderId;
    uint32_t m_seq = initialSeq; ///< Withheld packets use up a number too, so receivers see the gap.
    std::atomic<bool> m_uploading;
    bool m_waitingForKeyFrame = false;
};

class LiveWebcamUploader : public VideoUploader {
public:
    using VideoUploader::VideoUploader;
    ~LiveWebcamUploader() override;

private:
    bool send(int senderId, const char* slice, unsigned int length) override;
};

class LiveScreenUploader : public VideoUploader {
public:
    using VideoUploader::VideoUploader;
    ~LiveScreenUploader() override;

private:
    bool send(int senderId, const char* slice, unsigned int length) override;
};
