#pragma once

/// The default devices, which can be asked for in place of a device number.
enum WaveDeviceType {
    kDefaultCommunicationDevice = -1,
    kDefaultDevice = -2,
};
