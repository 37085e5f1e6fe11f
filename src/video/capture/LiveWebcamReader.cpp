/*
 * Opens a webcam through FFmpeg and thins its pictures out to the output rate. `open` tries again
 * after a wait until it succeeds or the reader is stopping. `openInput` goes from the preferred
 * size and rate down to the driver's defaults, and the filter built on `ready` then decides in
 * `skipPacket` which packets to leave out.
 */
#include "video/capture/LiveWebcamReader.h"

#include "ZavVideoResolution.h"
#include "core/MediaProtocolCallbacks.h"
#include "platform/capture/CaptureDevice.h"

#include <QDebug>

#include <vector>

namespace {

constexpr std::chrono::seconds kRetryInterval(10);

/// Best first. Each is tried at 15 pictures a second, and then at any rate.
std::vector<const char*> sizesToTry(int resolution)
{
    switch (resolution) {
    case ZavResolutionSD:
        return {"640*480", "1280*720"};
    case ZavResolutionHD:
        return {"1280*720"};
    case ZavResolutionFHD:
        return {"1920*1080", "1280*720"};
    default:
        return {};
    }
}

// By FFmpeg's convention, a result other than 0 breaks off a blocking call.
int interruptCallback(void* reader)
{
    return static_cast<const LiveWebcamReader*>(reader)->isInterruptRequested();
}

} // namespace

LiveWebcamReader::LiveWebcamReader(std::string device, int outputFps, int resolution)
    : m_device(std::move(device))
    , m_outputFps(outputFps)
    , m_resolution(resolution)
{
    // The filter needs the source's rate, so it waits for this signal.
    connect(this, &VideoReader::ready, this, &LiveWebcamReader::createFpsFilter);
}

LiveWebcamReader::~LiveWebcamReader()
{
    qDebug("LiveWebcamReader::~LiveWebcamReader");
}

bool LiveWebcamReader::openWithDefault()
{
    return MediaProtocolCallbacks::getConfigBool("ZAVCamera/WEBCAM_OPEN_WITH_DEFAULT");
}

bool LiveWebcamReader::legacyMode()
{
    return MediaProtocolCallbacks::getConfigBool("ZAVCamera/WEBCAM_LEGACY_MODE");
}

void LiveWebcamReader::open()
{
    qDebug("[LiveWebcamReader] Opening: %s...", m_device.c_str());
    // Also ends the chain of retries, as the timer below comes back here.
    if (isStopping())
        return;
    if (!reopen()) {
        qDebug("[LiveWebcamReader] Failed to open, will try again after a while.");
        // With the reader as its context, the timer is dropped if the reader is destroyed first.
        QTimer::singleShot(kRetryInterval, this, &LiveWebcamReader::open);
        return;
    }

    qDebug("[LiveWebcamReader] File opened: %s", m_device.c_str());
    if (const auto stream = videoStream()) {
        m_width = stream->parameters->width;
        m_height = stream->parameters->height;
    }
    emit opened();
}

std::unique_ptr<VideoInput> LiveWebcamReader::openInput()
{
    const bool legacy = legacyMode();
    // For full HD this makes four attempts: 1920*1080 at 15 and at any rate, then 1280*720
    // likewise.
    for (const char* size : sizesToTry(openWithDefault() ? kDriverDefault : m_resolution)) {
        for (const char* rate : {"15", static_cast<const char*>(nullptr)}) {
            if (auto input = openWithOptions(legacy, size, rate))
                return input;
        }
    }

    // The last resort leaves both size and rate to the driver.
    auto input = openWithOptions(legacy, nullptr, nullptr);
    if (!input)
        qWarning("[LiveWebcamReader] Failed to open %s", m_device.c_str());
    return input;
}

std::unique_ptr<VideoInput> LiveWebcamReader::openWithOptions(bool legacy, const char* size, const char* rate)
{
    // Once an interrupt is requested, the attempts still to come in `openInput` fail here without
    // touching the device.
    if (isInterruptRequested())
        return nullptr;

    InputOptions options;
    if (size)
        options["video_size"] = size;
    if (rate)
        options["framerate"] = rate;
    // Depends on the resolution asked for, so it also holds when a smaller size is tried.
    if (m_resolution == ZavResolutionFHD)
        options["probesize"] = "10000000";

    // `vfwcap` takes a driver's number, not a name, so legacy mode ignores `m_device`.
    const std::string name = legacy ? "0" : "video=" + m_device;
    auto input = openCaptureDevice(legacy ? "vfwcap" : "dshow", name, options, {interruptCallback, this});
    if (input) {
        qDebug("%s opened with: size = %s fps = %s", name.c_str(), size ? size : "default",
               rate ? rate : "default");
    }
    return input;
}

void LiveWebcamReader::createFpsFilter()
{
    m_fpsFilter.emplace(fps(), outputFps());
}

bool LiveWebcamReader::skipPacket(int64_t packetIndex)
{
    // Until the filter exists, only the base class decides.
    return VideoReader::skipPacket(packetIndex) || (m_fpsFilter && m_fpsFilter->shouldDrop(packetIndex));
}

FrontCameraReader::FrontCameraReader(std::string device)
    : LiveWebcamReader(std::move(device), 0, kDriverDefault)
{
}

FrontCameraReader::~FrontCameraReader()
{
    qDebug("FrontCameraReader::~FrontCameraReader");
}
