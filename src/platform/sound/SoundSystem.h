#pragma once

#include "platform/sound/SoundMixer.h"
#include "platform/sound/SoundStream.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

enum class SoundFlow { Render, Capture };

/// A speaker or a microphone that is plugged in.
struct SoundEndpoint {
    /// The same whenever this device is plugged in.
    std::string id;
    /// For people, in UTF-8.
    std::string name;
    /// What the device is best captured as: Float32 at its own rate.
    StreamFormat mixFormat;
};

enum class VolumeOf {
    Speaker,
    Microphone,
    /// All that this process plays on a speaker, now or later. Full and not muted at first.
    Application,
};

struct SoundVolume {
    /// 0.0 to 1.0, as the desktop's own slider shows it.
    float level = 1;
    bool isMuted = false;
};

struct SoundEvent {
    enum Kind { Added, Removed, DefaultChanged };

    Kind kind;
    SoundFlow flow;
    /// Empty when the default has changed to none.
    std::string endpointId;
};

class SoundListener {
public:
    /// Called on the sound system's thread, when `endpoints` and `defaultEndpoint` already show the change.
    /// It must not call anything that waits, nor add or remove a listener.
    virtual void onSoundEvent(const SoundEvent& event) = 0;

protected:
    ~SoundListener() = default;
};

/// All that the Windows audio interfaces need from the machine's sound. Any thread may call it.
///
/// Without a sound server there are no endpoints. When one dies, its endpoints are removed and its streams
/// are lost; when one comes, its endpoints are added. The operations marked "waits" ask the server, and fail
/// after a few seconds if it does not answer. The others answer from memory.
class SoundSystem {
public:
    /// PulseAudio, unless it has been replaced. The first call waits.
    static SoundSystem& instance();
    /// Makes `system` the instance, or the real one again for null. It must outlive all that uses it.
    static void replace(SoundSystem* system);

    virtual ~SoundSystem() = default;

    /// In the order in which they were plugged in. A speaker's loopback is not among the microphones.
    virtual std::vector<SoundEndpoint> endpoints(SoundFlow flow) const = 0;
    /// Does not allocate.
    virtual int endpointCount(SoundFlow flow) const = 0;
    /// One of `endpoints`; there is one whenever there are any.
    virtual std::optional<SoundEndpoint> defaultEndpoint(SoundFlow flow) const = 0;
    std::optional<SoundEndpoint> findEndpoint(SoundFlow flow, const std::string& id) const;

    /// Whether a stream of that format can be opened; false for an endpoint that is not there.
    virtual bool supports(SoundFlow flow, const std::string& endpointId,
                          const StreamFormat& format) const = 0;

    /// These wait.
    virtual std::optional<SoundVolume> volume(VolumeOf what, const std::string& endpointId) = 0;
    virtual bool setLevel(VolumeOf what, const std::string& endpointId, float level) = 0;
    virtual bool setMuted(VolumeOf what, const std::string& endpointId, bool isMuted) = 0;

    /// By default one line with the endpoint's volume and mute. Null for an endpoint that is not there.
    virtual std::shared_ptr<SoundMixer> mixer(SoundFlow flow, const std::string& endpointId);

    /// These wait, and give null on any failure. A loopback captures all that a speaker plays, silence too.
    virtual std::unique_ptr<CaptureStream> openCapture(StreamRequest request) = 0;
    virtual std::unique_ptr<CaptureStream> openLoopback(StreamRequest request) = 0;
    virtual std::unique_ptr<PlaybackStream> openPlayback(StreamRequest request) = 0;

    void addListener(SoundListener* listener);
    /// Once this returns, the listener is not being called and never will be.
    void removeListener(SoundListener* listener);

protected:
    void announce(const SoundEvent& event);

private:
    std::mutex m_listenersMutex;
    std::vector<SoundListener*> m_listeners;
};
