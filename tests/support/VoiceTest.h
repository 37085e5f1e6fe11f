#pragma once

#include "ZavExternalMediaManager.h"
#include "audio/engine/base/BasicAudioPlayer.h"

#include "support/AudioWire.h"
#include "support/Sandbox.h"

#include <gmock/gmock.h>

#include <thread>

/// A host with a sound server of its own, for the tests of senders and remote players.
class VoiceTest : public testing::Test {
protected:
    static constexpr int kClassRoom = 77;
    static constexpr int kRemoteUser = 5;

    VoiceTest() { collectSentAudio(); }
    ~VoiceTest() override { manager().stopPlayerAudio(); }

    static ZavExternalMediaManager& manager() { return *ZavExternalMediaManager::instance(); }
    /// The sound server's "mic", which hears the sink "room".
    static QString microphoneId();

    /// Not yet open.
    static AudioPlayerPtr<> create(AudioPlayerType type);
    /// Returns once the player is capturing or listening.
    static AudioPlayerPtr<> open(AudioPlayerType type);

    SoundServer server;
};

/// One way of playing remote voices: through the mixer to a wave or a Core Audio speaker, or each by itself.
struct VoiceOutput {
    const char* name;
    const char* aecEnabled;
    const char* useCoreSpeaker;

    /// Gives the host the settings for it, and starts the audio process where there is one.
    void start() const;
};

inline constexpr VoiceOutput kWaveOut{"WaveOut", "1", "0"};
inline constexpr VoiceOutput kCoreAudio{"CoreAudio", "1", "1"};
inline constexpr VoiceOutput kOwnPlayout{"OwnPlayout", "0", "0"};

/// Each of them, as the parameters of a test, named after it.
inline auto eachVoiceOutput()
{
    return testing::Values(kWaveOut, kCoreAudio, kOwnPlayout);
}
inline std::string nameOf(const testing::TestParamInfo<VoiceOutput>& info)
{
    return info.param.name;
}

/// Feeds packets from a thread of its own at the pace of speech, numbering them as their counters do.
class RemoteSpeaker {
public:
    RemoteSpeaker(int cid, int uid, std::vector<WirePacket> packets);

    bool hasEnded() const { return m_hasEnded; }

private:
    std::atomic<bool> m_hasEnded = false;
    std::jthread m_thread;
};

void feedWebcamAudio(int64_t cid, int64_t uid, const WirePacket& packet);
