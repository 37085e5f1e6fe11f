#pragma once

// The objects behind the MMDevice and WASAPI interfaces, for the layer's own use.

#include "platform/sound/SoundSystem.h"
#include "platform/win32/ComObject.h"

#include <type_traits>

namespace wasapi {

/// An endpoint as it was when it was listed.
struct Device {
    SoundSystem& system;
    SoundFlow flow;
    SoundEndpoint endpoint;

    bool isPresent() const { return system.findEndpoint(flow, endpoint.id).has_value(); }
};

/// The sound system moves its streams on in steps of this length.
constexpr int64_t kPeriodUs = 10'000;
/// Units of a REFERENCE_TIME.
constexpr int64_t kTicksPerUs = 10;

HRESULT createDeviceEnumerator(REFIID iid, void** object);

ComPtr<IUnknown> makeEndpoint(const Device& device);
ComPtr<IUnknown> makeEndpointVolume(const Device& device);
ComPtr<IUnknown> makeSessionManager(const Device& device);
ComPtr<IUnknown> makeAudioClient(const Device& device);
ComPtr<IUnknown> makeCaptureClient(std::shared_ptr<CaptureStream> stream, const StreamFormat& format);
ComPtr<IUnknown> makeRenderClient(std::shared_ptr<PlaybackStream> stream, const StreamFormat& format,
                                  int capacityFrames);
ComPtr<IUnknown> makeClock(std::shared_ptr<PlaybackStream> stream, const StreamFormat& format);

/// The frames of the next packet of a stream, and those that wait to be played.
UINT32 nextPacketFrames(const CaptureStream& stream, const StreamFormat& format);
UINT32 paddingFrames(const PlaybackStream& stream);

/// Makes an object that has one interface.
template <typename T, typename... Arguments>
ComPtr<IUnknown> make(Arguments&&... arguments)
{
    return ComPtr<IUnknown>(makeComObject<T>(std::forward<Arguments>(arguments)...).get());
}

/// Gives out one result through the caller's pointer.
template <typename T>
HRESULT answer(T* destination, std::type_identity_t<T> value)
{
    if (!destination)
        return E_POINTER;
    *destination = value;
    return S_OK;
}

} // namespace wasapi
