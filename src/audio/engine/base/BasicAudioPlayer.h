/*
 * Supplies a refusing default for the player operations, so that a concrete player implements just
 * what it supports, and adds an owning handle that releases players through DeleleAudioPlayer.
 * Operations with a status return -1, while the two queries that return their value directly give
 * 0.
 */
#pragma once

#include "AudioPlayer.h"
#include "platform/Handle.h"

/// A player that has none of the operations. Each real player overrides those that it has.
class BasicAudioPlayer : public AudioPlayer {
public:
    int get_audio_duration() override { return 0; }
    float get_play_progress() override { return 0; }
    int open_audio(const QString&) override { return -1; }
    // DeleleAudioPlayer() calls this on each player it deletes and ignores the result, so a player
    // with nothing to close can keep the default.
    int close_audio() override { return -1; }
    int pause_audio() override { return -1; }
    int openVolNotify() override { return -1; }
    int closeVolNotify() override { return -1; }
    int stopSendAudio() override { return -1; }
    int startSendAudio() override { return -1; }
    int stop_listen_self_audio() override { return -1; }
    int start_listen_self_audio() override { return -1; }
    int set_audio_player_parameter(unsigned char, unsigned char, int) override { return -1; }
    int set_audio_player_data(const unsigned char*, int) override { return -1; }
    // Has no status to return, so a player without this operation ignores the call silently.
    void set_volume_multiplier(float) override {}
    // The getters leave the caller's variable untouched, so it may be read only after a result
    // other than -1.
    int get_mic_volume(float*) override { return -1; }
    int set_mic_volume(float) override { return -1; }
    int mic_volume_is_available(bool*) override { return -1; }
    int mic_boost_is_available(bool*) override { return -1; }
    int set_mic_boost(bool) override { return -1; }
    int get_mic_boost(bool*) override { return -1; }
    int mic_mute_is_available(bool*) override { return -1; }
    int set_mic_mute(bool) override { return -1; }
    int get_mic_mute(bool*) override { return -1; }
};

/// Owns a player that `CreateAudioPlayer` made.
template <typename Player = AudioPlayer>
using AudioPlayerPtr = Handle<Player, DeleleAudioPlayer>;
