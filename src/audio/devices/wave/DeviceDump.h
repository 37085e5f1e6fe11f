#pragma once

#include "audio/devices/wave/MixerDevice.h"

// Describes sound hardware in the log, for whoever has to find out why a control does nothing.

/// The mixer with all its lines, their controls and their values.
void dumpMixer(const MixerDevice& mixer);

void dumpMixerCaps(UINT number, const MIXERCAPSW& caps);
void dumpDestinationLine(const MIXERLINEW& line);
void dumpComponentType(DWORD type);

void dumpPlayoutDevices();
