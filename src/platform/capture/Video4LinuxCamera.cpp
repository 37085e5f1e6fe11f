#include "platform/capture/Video4LinuxCamera.h"

#include "platform/capture/CameraMode.h"

#include <algorithm>

namespace {

constexpr int kSmoothFps = 15;

/// FFmpeg does not show the device's descriptor, so it is polled, at a small part of a picture's time.
constexpr std::chrono::milliseconds kPollInterval(5);

class Video4LinuxCamera : public DemuxedInput {
public:
    using DemuxedInput::DemuxedInput;

    /// The driver has told all that matters, and probing would spin until the first pictures come.
    bool findStreamInfo() override { return true; }
    std::chrono::milliseconds retryDelay() const override { return kPollInterval; }

    /// Copies the picture: the driver's buffer is unmapped when the camera closes, whoever still holds it.
    int read(AVPacket& packet) override
    {
        if (const int result = DemuxedInput::read(*m_mapped); result < 0)
            return result;

        // A picture that was damaged on the bus comes as an empty packet.
        const int result = m_mapped->size > 0 ? av_new_packet(&packet, m_mapped->size) : AVERROR(EAGAIN);
        if (result == 0)
            std::copy_n(m_mapped->data, m_mapped->size, packet.data);
        av_packet_unref(m_mapped.get());
        return result;
    }

private:
    const Handle<AVPacket, av_packet_free> m_mapped{av_packet_alloc()};
};

} // namespace

std::unique_ptr<VideoInput> openVideo4LinuxCamera(const std::string& deviceNode, const InputOptions& options,
                                                  AVIOInterruptCB interrupt)
{
    const std::optional<CameraMode> mode = CameraMode::parse(options);
    if (!mode)
        return nullptr;

    const auto attempt = [&](bool compressed, int leastFps) -> std::unique_ptr<VideoInput> {
        InputOptions all = options;
        if (compressed)
            all["input_format"] = "mjpeg";
        DemuxedInput::Context context = DemuxedInput::open("v4l2", deviceNode, all, interrupt);
        if (!context)
            return nullptr;
        auto camera = std::make_unique<Video4LinuxCamera>(std::move(context));
        const bool suits = mode->isMetBy(*camera) && camera->videoStream()->fps >= leastFps;
        return suits ? std::move(camera) : nullptr;
    };

    // Raw pictures need no decoding, but USB carries large ones only slowly or not at all.
    for (const int leastFps : {kSmoothFps, 0}) {
        for (const bool compressed : {false, true}) {
            if (auto camera = attempt(compressed, leastFps))
                return camera;
        }
    }
    return nullptr;
}
