#pragma once

#include "video/capture/FpsFilter.h"
#include "video/capture/VideoReader.h"

#include <atomic>
#include <string>

/// Reads a camera, in the best mode that it offers for the wanted resolution, at no more than the output
/// rate. A camera that does not open is no failure: it may be busy or not yet plugged in, and is tried again.
class LiveWebcamReader : public VideoReader {
    Q_OBJECT

public:
    /// For the resolution: whatever the driver starts with.
    static constexpr int kDriverDefault = -1;

    /// `resolution` is a `ZavVideoResolution`.
    LiveWebcamReader(std::string device, int outputFps, int resolution);
    ~LiveWebcamReader() override;

    /// Any thread. The size is the camera's, and 0 until it has opened.
    int getResolution() const { return m_resolution; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    /// Makes FFmpeg give up whatever it waits for on the camera, for good. Any thread.
    void requestInterrupt() { m_interruptRequested = true; }
    bool isInterruptRequested() const { return m_interruptRequested || isStopping(); }

protected:
    void open() override;
    std::unique_ptr<VideoInput> openInput() override;
    bool skipPacket(int64_t packetIndex) override;
    int outputFps() const override { return m_outputFps; }

private:
    static bool openWithDefault();
    static bool legacyMode();

    /// A null size or rate is left to the driver.
    std::unique_ptr<VideoInput> openWithOptions(bool legacy, const char* size, const char* rate);
    void createFpsFilter();

    const std::string m_device;
    const int m_outputFps;
    const int m_resolution;
    std::atomic<int> m_width = 0;
    std::atomic<int> m_height = 0;
    std::atomic<bool> m_interruptRequested = false;
    std::optional<FpsFilter> m_fpsFilter;
};

/// Reads a camera for the local preview: in the driver's own mode, and every picture of it.
class FrontCameraReader : public LiveWebcamReader {
public:
    explicit FrontCameraReader(std::string device);
    ~FrontCameraReader() override;

protected:
    int outputFps() const override { return fps(); }
};
