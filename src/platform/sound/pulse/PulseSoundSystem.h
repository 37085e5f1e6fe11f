#pragma once

#include "platform/sound/SoundSystem.h"
#include "platform/sound/pulse/PulseEndpoints.h"
#include "platform/sound/pulse/PulseVolumes.h"

/// The sound of a PulseAudio or PipeWire desktop. Sinks are speakers, sources other than monitors are
/// microphones, and an endpoint's id is its name in the server. It must outlive its streams.
class PulseSoundSystem final : public SoundSystem {
public:
    /// Waits for the first look at the server.
    PulseSoundSystem();

    std::vector<SoundEndpoint> endpoints(SoundFlow flow) const override;
    int endpointCount(SoundFlow flow) const override;
    std::optional<SoundEndpoint> defaultEndpoint(SoundFlow flow) const override;
    bool supports(SoundFlow flow, const std::string& endpointId, const StreamFormat& format) const override;

    std::optional<SoundVolume> volume(VolumeOf what, const std::string& endpointId) override;
    bool setLevel(VolumeOf what, const std::string& endpointId, float level) override;
    bool setMuted(VolumeOf what, const std::string& endpointId, bool isMuted) override;

    std::unique_ptr<CaptureStream> openCapture(StreamRequest request) override;
    std::unique_ptr<CaptureStream> openLoopback(StreamRequest request) override;
    std::unique_ptr<PlaybackStream> openPlayback(StreamRequest request) override;

private:
    bool canOpen(SoundFlow flow, const StreamRequest& request) const;
    /// Needs the loop's lock.
    bool hasVolume(VolumeOf what, const std::string& endpointId) const;

    PulseLoop m_loop;
    PulseEndpoints m_endpoints;
    PulseConnection m_connection;
    PulseVolumes m_volumes;
};
