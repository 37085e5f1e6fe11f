#pragma once

// As much of the Windows API as the audio devices use, built on SoundSystem and the standard library.

#include "platform/win32/AudioClient.h"
#include "platform/win32/AudioVolume.h"
#include "platform/win32/Com.h"
#include "platform/win32/ComObject.h"
#include "platform/win32/ComPtr.h"
#include "platform/win32/Events.h"
#include "platform/win32/MMDevice.h"
#include "platform/win32/MediaObject.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Mixer.h"
#include "platform/win32/PropertyStore.h"
#include "platform/win32/System.h"
#include "platform/win32/Text.h"
#include "platform/win32/Types.h"
#include "platform/win32/Wave.h"
#include "platform/win32/WaveFormat.h"
