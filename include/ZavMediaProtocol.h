#pragma once

#include "ZavExport.h"

#include <cstdint>
#include <string>
#include <vector>

/// The door between the engine and its host, which owns the network and the settings.
///
/// Set the callbacks before creating any engine object; null unsets one. The engine calls them on its own
/// threads, several at a time, so they must be thread-safe and should return quickly. Bytes handed to a
/// callback are valid only during the call. Each setter says what stands in for a callback that is unset.
///
/// The feed functions may be called on any thread, several at a time, and from inside any of the Send and
/// Retrans callbacks too, as a host that loops its own slices back does: a feed copies the bytes, takes only
/// short locks that the engine never holds while it calls the host, and never waits for the engine's work.
class ZAV_EXPORT ZavMediaProtocol {
public:
    using GetConfigCallback = std::string (*)(std::string key);
    using GetDelayCallback = int (*)();
    using IsTransByUDPCallback = bool (*)();
    using UploadStatisticsDataCallback = bool (*)(bool, const char*, const char*, const char*, unsigned char,
                                                  unsigned char, unsigned char, const char* text,
                                                  unsigned int length);
    using SendCallback = int (*)(int id, const char* data, unsigned int length);
    using RetransCallback = bool (*)(uint64_t cid, uint64_t uid, std::vector<unsigned int>& msgids);

    /// Answers a setting such as "ZAVCamera/AEC_ENABLED". An empty answer keeps the default.
    /// Called on whichever thread builds or opens the object that needs the setting. Unset: every setting
    /// keeps its default.
    static void setGetConfigCallback(GetConfigCallback callback);

    /// Answers how many milliseconds remote camera video is held back to wait for late slices.
    /// Called on a monitor's receive thread, and on the host's when a remote audio player opens, which only
    /// logs it: remote sound is held back as `ZavExternalMediaManager::setAudioPlayerDelay` says. Unset: -1,
    /// as is any answer below a frame's time, so that camera video is held back one frame only, shown at
    /// once, and never asks for lost slices.
    static void setGetDelayCallback(GetDelayCallback callback);

    /// Stored, but never asked.
    static void setIsTransByUDPCallback(IsTransByUDPCallback callback);

    /// Takes a statistics text; the first seven arguments say what it is about. Called on the recorders'
    /// threads and on the host's. The answer is ignored. Unset: the texts go nowhere.
    static void setUploadStatisticsDataCallback(UploadStatisticsDataCallback callback);

    /// Sends one video slice of at most 1212 bytes; `id` is the sender id given to the facade. A negative
    /// answer drops everything up to the next key frame. Called on the pipeline's upload thread. Unset: -1,
    /// so nothing is sent, and each key frame that the uploader tries logs two warnings.
    static void setSendWebcamVideoCallback(SendCallback callback);
    static void setSendScreenVideoCallback(SendCallback callback);

    /// Asks user `uid` of classroom `cid` to send the slices with these message ids again.
    /// Called on the monitor's receive thread. The answer is ignored. Unset: nothing is asked for, so a
    /// frame that misses a slice is dropped, and the frames after it until the next key frame.
    static void setRetransWebcamVideoCallback(RetransCallback callback);
    static void setRetransScreenVideoCallback(RetransCallback callback);

    /// Sends one packet of 20 ms of sound; `id` is the sending player's classroom id.
    /// Called on the player's capture thread. The answer is ignored. Unset: the packets go nowhere.
    static void setSendWebcamAudioCallback(SendCallback callback);
    static void setSendScreenAudioCallback(SendCallback callback);

    /// Asks for the audio packets with these message ids again. Called on the thread that pulls the remote
    /// player's sound: the playout thread, or the player's own while echo cancelling is off. The answer is
    /// ignored. Unset: nothing is asked for; a lost packet is rebuilt from the one after it
    /// where that came, and otherwise concealed.
    static void setRetransWebcamAudioCallback(RetransCallback callback);
    static void setRetransScreenAudioCallback(RetransCallback callback);

    /// Hands over a slice that user `uid` of classroom `cid` sent. The bytes are copied. The host numbers
    /// each stream's slices consecutively in the order they were sent; `msgid` is that number.
    static void feedWebcamVideo(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                unsigned int len);
    static void feedScreenVideo(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                unsigned int len);

    /// The same for a packet of sound, which goes to the open remote player that has these ids, or nowhere.
    /// A player's ids have 32 bits, and are sign-extended for the comparison.
    static void feedWebcamAudio(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                unsigned int len);
    static void feedScreenAudio(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                unsigned int len);
};
