#pragma once

#include "audio/devices/wave/MixerSide.h"
#include "audio/devices/wave/WaveDeviceType.h"

/// The hardware volume, mute and boost of a wave device, through the mixer that belongs to it. Each object
/// has an output side and an input side, and at most one mixer open on each, which stays the same hardware
/// until it is closed. Only one side of an object is ever used: the waveOut speaker uses the output side of
/// the process's `instance`, and each waveIn microphone the input side of a manager of its own, so that two
/// microphones never act on each other's hardware. Either kind closes its side when it goes; `Close`, which
/// closes both, is left to the destructor.
///
/// Any thread; the two sides never wait for each other. An `int` result is 0 or -1. A level is on the mixer's
/// own scale, a volume runs from 0.0 to 1.0.
class AudioMixerManager {
public:
    static AudioMixerManager* instance();

    AudioMixerManager();
    ~AudioMixerManager();

    static UINT Devices() { return mixerGetNumDevs(); }
    /// Describes every mixer in the log.
    static int EnumerateAll();

    /// Searches every mixer for its line. An open finds controls only where a search did before it.
    int EnumerateSpeakers();
    int EnumerateMicrophones();

    int OpenSpeaker(WaveDeviceType type);
    int OpenSpeaker(uint16_t waveOutNumber);
    /// The only form that searches by itself.
    int OpenMicrophone(uint16_t waveInNumber);
    int OpenMicrophone(WaveDeviceType type);
    int OpenMicrophone(HWAVEIN device);

    int Close();
    int CloseSpeaker();
    int CloseMicrophone();
    bool SpeakerIsInitialized() const;
    bool MicrophoneIsInitialized() const;

    int SpeakerVolumeIsAvailable(bool* available) const;
    int SetSpeakerVolume(float volume);
    int SpeakerVolume(float* volume) const;
    int MaxSpeakerVolume(uint32_t* level) const;
    int MinSpeakerVolume(uint32_t* level) const;
    int SpeakerVolumeStepSize(uint16_t* steps) const;
    int SpeakerMuteIsAvailable(bool* available) const;
    int SetSpeakerMute(bool enable);
    int SpeakerMute(bool* enabled) const;

    int MicrophoneVolumeIsAvailable(bool* available) const;
    int SetMicrophoneVolume(uint32_t level);
    int MicrophoneVolume(uint32_t* level) const;
    int MaxMicrophoneVolume(uint32_t* level) const;
    int MinMicrophoneVolume(uint32_t* level) const;
    int MicrophoneVolumeStepSize(uint16_t* steps) const;
    int MicrophoneMuteIsAvailable(bool* available) const;
    int SetMicrophoneMute(bool enable);
    int MicrophoneMute(bool* enabled) const;
    int MicrophoneBoostIsAvailable(bool* available) const;
    int SetMicrophoneBoost(bool enable);
    int MicrophoneBoost(bool* enabled) const;

private:
    MixerSide m_speaker{{"output", "speaker", findSpeakerLine}};
    MixerSide m_microphone{{"input", "microphone", findMicrophoneLine}};
};
