#include "video/transport/VideoUploader.h"

#include "core/MediaProtocolCallbacks.h"
#include "core/upload_data.h"
#include "video/transport/VideoSlice.h"

#include <QDebug>

VideoUploader::VideoUploader(int senderId, bool uploading)
    : Worker("VideoUploader")
    , m_senderId(senderId)
    , m_uploading(uploading)
{
}

VideoUploader::~VideoUploader()
{
    qDebug("VideoUploader::~VideoUploader()");
}

void VideoUploader::process(const VideoPacket& vp)
{
    ++m_seq;
    if (!m_uploading)
        return;
    if (vp.flags() & AV_PKT_FLAG_KEY)
        m_waitingForKeyFrame = false;
    if (m_waitingForKeyFrame)
        return;

    const upload_data frameBuffer(*vp.packet(), static_cast<uint8_t>(vp.fps()));
    if (!sendSlices(frameBuffer.bytes(), m_seq)) {
        qWarning("Failed to sending video: seq=%u", m_seq);
        m_waitingForKeyFrame = true;
    }
}

void VideoUploader::pause()
{
    m_uploading = false;
}

void VideoUploader::resume()
{
    m_uploading = true;
}

bool VideoUploader::sendSlices(std::span<const uint8_t> frameBuffer, uint32_t seq)
{
    VideoSlice slice(seq, frameBuffer.size());
    const size_t sliceSize = slice.sliceSize();
    const size_t count = (frameBuffer.size() + sliceSize - 1) / sliceSize;

    for (size_t index = 0; index < count && !isStopping(); ++index) {
        const auto rest = frameBuffer.subspan(index * sliceSize);
        slice.fill(count, index, rest.first(std::min(sliceSize, rest.size())));
        const std::vector<uint8_t> wire = slice.toWire();
        if (!send(m_senderId, reinterpret_cast<const char*>(wire.data()), wire.size()))
            return false;
    }
    return true;
}

LiveWebcamUploader::~LiveWebcamUploader()
{
    qDebug("WebcamUploader::~WebcamUploader()");
}

bool LiveWebcamUploader::send(int senderId, const char* slice, unsigned int length)
{
    if (MediaProtocolCallbacks::sendWebcamVideo(senderId, slice, length) >= 0)
        return true;
    qWarning("Failed to send packet of webcam.");
    return false;
}

LiveScreenUploader::~LiveScreenUploader()
{
    qDebug("ScreenCaptureUploader::~ScreenCaptureUploader()");
}

bool LiveScreenUploader::send(int senderId, const char* slice, unsigned int length)
{
    if (MediaProtocolCallbacks::sendScreenVideo(senderId, slice, length) >= 0)
        return true;
    qWarning("Failed to send packet of screen capture");
    return false;
}
