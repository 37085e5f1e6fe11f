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
