#pragma once

#include "AudioPlayer.h"
#include "audio/engine/base/LevelReporter.h"
#include "audio/engine/base/SignalDoor.h"
#include "audio/engine/send/FrameCounter.h"
#include "audio/engine/send/HostCallGate.h"

#include <atomic>
#include <memory>

class AudioDeviceGeneric;

/// What a sending player keeps from one open to the next. The host's thread sets the switches, and the
/// capture thread follows them from its next block on.
struct SenderState {
    static constexpr int kBlocksPerLevel = 5;

    SenderState(AudioPlayer& player, const std::atomic<int>& classRoomID)
        : player(player)
        , classRoomID(classRoomID)
    {
    }
    ~SenderState() { door->shut(); }

    AudioPlayer& player; ///< Emits the signals, through `door`.
    /// So that the host may delete the player while a slot of its waits for the host's thread. Shared with
    /// each open's capture thread, which may still be in such a slot once a close has let go of it.
    const std::shared_ptr<SignalDoor> door = std::make_shared<SignalDoor>(player);
    const std::atomic<int>& classRoomID;
    std::atomic<bool> sending = true;
    std::atomic<bool> listenSelf = false;
    LevelReporter level{kBlocksPerLevel};
    FrameCounter frameCounter{};
    std::atomic<bool> dataArrived = false;
};

/// What a sending player shares with its capture thread for the time of one open.
struct local_audio_state {
    // Fixed before the capture thread starts.
    int input_source = AUDIO_NONE;
    bool highQuality = true;
    int deviceIndex = -1;
    int coreAudio = 0; ///< The "ZAVCamera/CA_ENABLED" setting, or 0 where Core Audio is not usable.

    /// Null until the capture thread has made and initialised it. Outlives that thread.
    std::atomic<AudioDeviceGeneric*> device = nullptr;
    std::atomic<float> softGain = 0; ///< 0 for none.
    /// Set when the host closed the player from inside one of its signals, or while the capture thread was in
    /// a call into the host. The sender may be gone then, and the capture thread ends without it.
    std::atomic<bool> playerHasLetGo = false;
    HostCallGate hostCalls{};
    std::atomic<bool> muted = false;
    /// As last set; 0 for none. The host's thread, or the capture thread when a host answers `micphoneReady`.
    std::atomic<float> cachedVolume = 0;
};
