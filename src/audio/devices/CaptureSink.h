#pragma once

#include <cstdint>
#include <span>

/// Takes the sound of a capture device, on the capture thread.
class CaptureSink {
public:
    /// `chunk` is 10 ms in the device's format, valid during the call. `captureDelayMs` is how long the
    /// device has held it, and `timestampUs` when it was captured; each is 0 where the device can't tell.
    virtual void on_record_data(std::span<const int16_t> chunk, int captureDelayMs, int64_t timestampUs) = 0;

protected:
    ~CaptureSink() = default;
};
