#pragma once

#include <cstdint>
#include <variant>

/// The default devices, which can be asked for in place of a device number.
enum WaveDeviceType {
    kDefaultCommunicationDevice = -1,
    kDefaultDevice = -2,
};

using WaveDeviceChoice = std::variant<WaveDeviceType, uint16_t>;
