/*
 * Opens audio players for tests and feeds the engine remote speech. `open` builds on `create` and
 * waits for a first volume report, while a `RemoteSpeaker` sends its packets through
 * `feedWebcamAudio` from its own thread.
 */
#include "support/VoiceTest.h"

#include "ZavMediaProtocol.h"

#include "support/HostSettings.h"
#include "support/Wait.h"

#include <algorithm>

QString VoiceTest::microphoneId()
{
    std::vector<_ZavAudioInDevInfo> devices;
    manager().listAudioInDevices(devices);
    const auto found = std::ranges::find(devices, "Microphone", &_ZavAudioInDevInfo::name);
    // An empty id means that no device has that name.
    return found != devices.end() ? found->id : QString();
}

AudioPlayerPtr<> VoiceTest::create(AudioPlayerType type)
{
    AudioPlayerPtr<> player(CreateAudioPlayer(type));
    player->setClassRoomID(kClassRoom);
    player->setRemoteUserID(kRemoteUser);
    return player;
}

AudioPlayerPtr<> VoiceTest::open(AudioPlayerType type)
{
    auto player = create(type);
    EXPECT_EQ(player->open_audio(type == AUDIO_MICPHONE ? microphoneId() : QString()), 0);

    // Levels come once sound, even silence, flows through the player.
    bool flows = false;
    // Lives in this thread, so a signal from another thread is queued and the lambda runs inside
    // `waitUntil`, which makes a plain bool enough.
    const QObject receiver;
    QObject::connect(player.get(), &AudioPlayer::volumeChanged, &receiver, [&] { flows = true; });
    player->openVolNotify();
    EXPECT_TRUE(waitUntil([&] { return flows; }));
    player->closeVolNotify();
    player->disconnect(&receiver);
    return player;
}

RemoteSpeaker::RemoteSpeaker(int cid, int uid, std::vector<WirePacket> packets)
    : m_thread([this, cid, uid, packets = std::move(packets)](const std::stop_token& stop) {
        auto due = std::chrono::steady_clock::now();
        for (size_t i = 0; i < packets.size() && !stop.stop_requested(); ++i) {
            feedWebcamAudio(cid, uid, packets[i]);
            // Each due time follows from the last one and not from now, so delays do not add up:
            // packet 50 is due one second after packet 0.
            std::this_thread::sleep_until(due += 20ms);
        }
        m_hasEnded = true;
    })
{
}

void feedWebcamAudio(int64_t cid, int64_t uid, const WirePacket& packet)
{
    ZavMediaProtocol::feedWebcamAudio(cid, uid, frameCounterOf(packet),
                                      reinterpret_cast<const char*>(packet.data()), packet.size());
}

void VoiceOutput::start() const
{
    // The settings are written first, so that playback starts with them in place.
    setHostSetting("ZAVCamera/AEC_ENABLED", aecEnabled);
    setHostSetting("ZAVCamera/USE_CS", useCoreSpeaker);
    ZavExternalMediaManager::instance()->startPlayerAudio();
}
