#include "audio/devices/core/AudioWindowsCoreSndLoopBack.h"

// What the speaker plays has no control of its own here, and the controls of the microphone position that
// the device is built on would silence or mute the teacher's voice instead.

namespace {

constexpr int kNoControl = -1;

int noControl(bool* available)
{
    *available = false;
    return 0;
}

} // namespace

int AudioWindowsCoreSndLoopBack::MicrophoneVolumeIsAvailable(bool* available)
{
    return noControl(available);
}

int AudioWindowsCoreSndLoopBack::MicrophoneBoostIsAvailable(bool* available)
{
    return noControl(available);
}

int AudioWindowsCoreSndLoopBack::MicrophoneMuteIsAvailable(bool* available)
{
    return noControl(available);
}

int AudioWindowsCoreSndLoopBack::GetMicphoneVolume(float*)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::SetMicphoneVolume(float)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::SetMicrophoneBoost(bool)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::MicrophoneBoost(bool*)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::SetMicrophoneMute(bool)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::MicrophoneMute(bool*)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::SetMicrophoneVolume(uint32_t)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::MicrophoneVolume(uint32_t*)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::MaxMicrophoneVolume(uint32_t*)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::MinMicrophoneVolume(uint32_t*)
{
    return kNoControl;
}

int AudioWindowsCoreSndLoopBack::MicrophoneVolumeStepSize(uint16_t*)
{
    return kNoControl;
}
