#pragma once

#include "ZavExport.h"

#include <cstdint>
#include <string>
#include <vector>

/// The door between the engine and its host, which owns the network and the settings.
///
/// Set the callbacks before creating any engine object; null unsets one. The engine calls them on its own
/// threads, several at a time, so they must be thread-safe and should return quickly. Bytes handed to a
/// callback are valid only during the call.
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
    /// Called on whichever thread builds or opens the object that needs the setting.
    static void setGetConfigCallback(GetConfigCallback callback);

    /// Answers how many milliseconds remote camera video is held back to wait for late slices.
    /// Called on a monitor's receive thread, and on the host's when a remote audio player opens.
    static void setGetDelayCallback(GetDelayCallback callback);

    /// Stored, but never asked.
    static void setIsTransByUDPCallback(IsTransByUDPCallback callback);

    /// Takes a statistics text; the first seven arguments say what it is about. Called on the recorders'
    /// threads and on the host's. The answer is ignored.
    static void setUploadStatisticsDataCallback(UploadStatisticsDataCallback callback);

    /// Sends one video slice of at most 1212 bytes; `id` is the sender id given to the facade. A negative
    /// answer drops everything up to the next key frame. Called on the pipeline's upload thread.
    static void setSendWebcamVideoCallback(SendCallback callback);
    static void setSendScreenVideoCallback(SendCallback callback);

    /// Asks user `uid` of classroom `cid` to send the slices with these message ids again.
    /// Called on the monitor's receive thread. The answer is ignored.
    static void setRetransWebcamVideoCallback(RetransCallback callback);
    static void setRetransScreenVideoCallback(RetransCallback callback);

    /// Sends one packet of 20 ms of sound; `id` is the sending player's classroom id.
    /// Called on the player's capture thread. The answer is ignored.
    static void setSendWebcamAudioCallback(SendCallback callback);
    static void setSendScreenAudioCallback(SendCallback callback);

    /// Asks for the audio packets with these message ids again. Called on the thread that plays the sound,
    /// which must not be fed from inside the call. The answer is ignored.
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
