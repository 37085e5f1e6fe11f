#pragma once

#include "platform/sound/SoundSystem.h"
#include "platform/sound/pulse/PulseConnection.h"

#include <map>

#include <pulse/stream.h>

/// The volumes of the server's devices, and of this process's streams on each sink.
/// Everything needs the loop's lock.
class PulseVolumes {
public:
    /// What has been set for the application. What has not is left to the server, which may remember the
    /// user's own choice.
    struct Choice {
        std::optional<pa_volume_t> level;
        std::optional<bool> isMuted;
    };

    explicit PulseVolumes(PulseConnection& connection);

    std::optional<SoundVolume> get(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId);
    bool setLevel(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId, float level);
    bool setMuted(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId, bool isMuted);

    Choice chosenFor(const std::string& sink) const;
    /// From `join` to `leave`, a playback stream follows the application's volume on its sink.
    void join(pa_stream* stream, const std::string& sink) { m_streams[stream] = sink; }
    void leave(pa_stream* stream) { m_streams.erase(stream); }

private:
    /// A sink, a source or a stream, as the server has just described it.
    struct Control {
        uint32_t index;
        pa_cvolume volume;
        bool isMuted;
    };
    using Controls = std::vector<Control>;

    std::optional<Controls> controlsOf(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId);
    std::vector<uint32_t> streamsOn(const std::string& sink) const;

    /// Sends `request(context, control, callback, userdata)` for each of the controls.
    template <typename Request>
    bool change(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId, Request request);

    PulseConnection& m_connection;
    std::map<pa_stream*, std::string> m_streams;
    std::map<std::string, Choice> m_choices;
};
