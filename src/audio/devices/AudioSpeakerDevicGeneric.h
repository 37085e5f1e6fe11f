#pragma once

#include "ZavDeviceInfo.h"
#include "audio/devices/SoundFormat.h"

#include <QObject>

#include <vector>

/// The default speaker, fed with chunks of 10 ms in the playout format.
///
/// The playout thread opens, starts, stops, counts and writes. The volume, mute and list operations come
/// from the host's thread, never during an open or a stop but possibly during a write. An `int` result is
/// 0 or -1 unless it is a count.
class AudioSpeakerDevicGeneric : public QObject {
    Q_OBJECT

public:
    /// Adds a record for the default speaker, when there is one.
    virtual int getDevicesListNames(std::vector<_ZavAudioOutDevInfo>& devices) = 0;

    /// Prepares the volume and mute controls. Volumes run from 0.0 to 1.0.
    virtual int InitSpeaker() = 0;
    virtual int SpeakerVolumeIsAvailable(bool* available) = 0;
    virtual int SetSpeakerVolume(float volume) = 0;
    virtual int SpeakerVolume(float* volume) = 0;
    virtual int SpeakerMuteIsAvailable(bool* available) = 0;
    virtual int SetSpeakerMute(bool enable) = 0;
    virtual int SpeakerMute(bool* enabled) = 0;

    /// Opens the speaker that is now the default, whatever `index` is.
    virtual int openPlayer(int index) = 0;
    /// Stops and closes.
    virtual int stopPlayer() = 0;
    virtual int startPlayer() = 0;

    /// Chunks written and not yet played.
    virtual int ownedChunkCount() = 0;
    /// Chunks that can be written without waiting; 0 while closed.
    virtual int idleChunkCount() = 0;

    virtual int playerState() = 0;
    virtual int selectPlayOutDev(int index) = 0;
    virtual bool writePlayoutChunk(const PlayoutChunk& chunk) = 0;

    /// The number of speakers present.
    virtual short PlayoutDevices() = 0;
    /// Milliseconds from writing a sample to its being played.
    virtual int PlayoutDelay() = 0;

signals:
    /// Asks the owner to close and reopen the device.
    void reOpenSpeaker();
};
