#pragma once

#include "platform/sound/EndpointList.h"
#include "support/ScriptedStream.h"

#include <map>
#include <set>

/// The sound system for as long as it lives: one that does what a real one will not, and only when the test
/// says so. It starts with "speaker" and "mic", both 48000 Hz stereo, which accept every format. Listeners
/// are called on the thread that makes the change.
class ScriptedSoundSystem : public SoundSystem {
public:
    enum class Call { OpenCapture, OpenLoopback, OpenPlayback, GetVolume, SetVolume };

    ScriptedSoundSystem();
    ~ScriptedSoundSystem() override;

    /// With an id that is there already, it describes that endpoint anew.
    void plug(SoundFlow flow, const SoundEndpoint& endpoint);
    /// Named like its id, 48000 Hz stereo.
    void plug(SoundFlow flow, const std::string& id);
    /// Its streams are lost.
    void unplug(const std::string& id);
    void setDefault(SoundFlow flow, const std::string& id);

    void acceptOnly(const std::string& id, std::vector<StreamFormat> formats);
    void fail(Call call, bool isFailing = true);

    /// The stream that was opened last on that endpoint, closed or not; null before the first.
    std::shared_ptr<ScriptedStream> capture(const std::string& id = "mic") const;
    std::shared_ptr<ScriptedStream> loopback(const std::string& id = "speaker") const;
    std::shared_ptr<ScriptedStream> playback(const std::string& id = "speaker") const;
    int openStreamCount() const;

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
    struct Side {
        EndpointList list;
        std::vector<EndpointList::Entry> entries = {};
        std::string defaultId = {};
    };

    Side& side(SoundFlow flow) { return flow == SoundFlow::Render ? m_speakers : m_microphones; }
    const Side& side(SoundFlow flow) const { return flow == SoundFlow::Render ? m_speakers : m_microphones; }
    void change(SoundFlow flow, const std::function<void(Side&)>& edit);
    /// Null when the call is to fail. Needs the lock.
    SoundVolume* volumeFor(Call call, VolumeOf what, const std::string& id);
    std::shared_ptr<ScriptedStream> open(Call call, StreamRequest request);
    std::shared_ptr<ScriptedStream> newest(Call call, const std::string& id) const;

    mutable std::mutex m_mutex;
    Side m_speakers{EndpointList(SoundFlow::Render)};
    Side m_microphones{EndpointList(SoundFlow::Capture)};
    std::map<std::string, std::vector<StreamFormat>> m_acceptedFormats;
    std::map<std::pair<VolumeOf, std::string>, SoundVolume> m_volumes;
    std::set<Call> m_failingCalls;
    std::vector<std::pair<Call, std::shared_ptr<ScriptedStream>>> m_streams;
};
