#pragma once

#include "audio/engine/base/ZavResampler.h"
#include "audio/engine/mix/CallList.h"
#include "audio/engine/mix/Limiter.h"
#include "audio/engine/mix/MixerInput.h"
#include "audio/engine/mix/RemoteAudioReceiver.h"

#include <QObject>

/// 10 ms of everything that is to be heard.
struct MixFrame {
    VoiceChunk farEnd;    ///< For the echo cancellers.
    PlayoutChunk playout; ///< For the speaker.
};

/// Adds up the players that are heard through the engine's playout. Its static members are the registry
/// that takes each received packet to the player of its participant.
///
/// `mix` belongs to the playout thread; the rest may be called from any, and from inside a `read_frame`.
class ZavAudioMixer : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxPlayers = 31;

    static ZavAudioMixer* instance();

    /// One player too many is logged and never heard.
    void add_player(MixerInput* player);
    /// Once this returns, no other thread is inside a call to the player, and none will come.
    void remove_player(MixerInput* player);
    int player_count() const { return m_players.size(); }

    /// Pulls 10 ms from each player. Does not allocate.
    void mix(MixFrame& frame);
    void set_delay_ms(int delayMs);

    /// `type` is `AUDIO_REMOTE_WEBCAM` or `AUDIO_REMOTE_SCREEN`; another, or an id of -1, is logged and
    /// refused. Takes the place of a player that has the same type and ids.
    static void register_network_player(RemoteAudioReceiver* player, int type, int classRoomID,
                                        int remoteUserID);
    /// Removes this very player, whatever its ids are by now. Waits for a feed in progress.
    static void unregister_network_player(RemoteAudioReceiver* player);

    static void feed_webcam_audio(uint64_t cid, uint64_t uid, uint32_t transportSeq, const char* data,
                                  uint32_t len);
    static void feed_screen_audio(uint64_t cid, uint64_t uid, uint32_t transportSeq, const char* data,
                                  uint32_t len);

public slots:
    /// The mixer has no work of its own to start or stop: these only tell that they were asked.
    int startAudioMixer();
    int stopAudioMixer();

signals:
    void finished();

private:
    ZavAudioMixer();

    void mix_slots(int count, PlayoutChunk& mixed);

    CallList<MixerInput> m_players{kMaxPlayers};
    std::array<PlayoutChunk, kMaxPlayers> m_slots{};
    std::array<std::shared_ptr<MixerFollowUp>, kMaxPlayers> m_followUps; ///< Of the round in progress.
    std::array<Limiter, kMaxPlayers + 1> m_limiters; ///< One for each number of players that sound at once.
    ZavResampler m_farEndResampler{kPlayoutFormat.sampleRate, kVoiceFormat.sampleRate, 1, 1};
};
