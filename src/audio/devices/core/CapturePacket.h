#pragma once

#include "platform/win32.h"

#include <span>

/// What a capture client lends out, from `take` until its `ReleaseBuffer`.
struct CapturePacket {
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    UINT64 counterPosition = 0; ///< Of the first frame, in units of 100 ns.

    HRESULT take(IAudioCaptureClient& client)
    {
        return client.GetBuffer(&data, &frames, &flags, nullptr, &counterPosition);
    }

    bool isSilent() const { return (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0; }
    /// When the first frame was captured, on the `Clock`.
    int64_t timeUs() const { return static_cast<int64_t>(counterPosition / 10); }

    template <typename Sample>
    std::span<const Sample> samples(size_t channels) const
    {
        return {reinterpret_cast<const Sample*>(data), frames * channels};
    }
};
