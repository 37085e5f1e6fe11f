/*
 * Implements waveOut as a WaveDevice that hands each buffer to a playback stream at once and keeps
 * its header queued until the sound counts as done. `write` notes in the header where its sound
 * ends in the stream. `advance` compares these marks with the stream's progress and gives headers
 * back, oldest first, through the flags and the optional callback. A reset or a lost stream gives
 * all of them back.
 */
#include "platform/win32/WaveDevice.h"

namespace {

using WaveOutProc = void (*)(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

/// A buffer is done when it has been heard. But writers keep little in flight, and a slow device, such as a
/// wireless one, would hold all of it and run dry: what it holds beyond this counts as done.
constexpr int64_t kMaxHeldByDeviceUs = 60'000;

class WaveOut final : public WaveDevice {
public:
    WaveOut(WaveOutProc callback, DWORD_PTR instance)
        : WaveDevice(SoundFlow::Render)
        , m_callback(callback)
        , m_instance(instance)
    {
    }

    MMRESULT write(HWAVEOUT handle, WAVEHDR* header)
    {
        if (const MMRESULT error = check(*header))
            return error;
        if (!playback().write(as_bytes(std::span(header->lpData, header->dwBufferLength))) ||
            !playback().start())
            return playback().isLost() ? MMSYSERR_NODRIVER : MMSYSERR_ERROR;
        // The device is built before its handle exists, so the handle is learned here, before the
        // first header is queued and could reach the callback.
        m_handle = handle;
        // Taken after the write, so it is the end of this buffer: two buffers of 480 frames on a
        // new stream get 480 and 960.
        header->reserved = playback().position().written;
        enqueue(*header);
        return MMSYSERR_NOERROR;
    }

    MMRESULT reset()
    {
        playback().discard();
        // No mark can exceed this value, so the queue is emptied. The callback runs for each
        // header before the reset returns.
        giveBackUpTo(UINT64_MAX);
        return MMSYSERR_NOERROR;
    }

private:
    std::unique_ptr<SoundStream> openStream(StreamRequest request) override
    {
        return SoundSystem::instance().openPlayback(std::move(request));
    }

    void advance() override
    {
        const PlaybackPosition at = playback().position();
        // At 48000 Hz the limit is 2880 frames. With 9600 consumed and 4800 played, the device
        // holds 4800, which is cut to 2880, so buffers ending by 6720 are done. With 5760 consumed
        // it holds only 960, and the mark is 4800, exactly what was played.
        const auto held = std::min<uint64_t>(at.consumed - at.played, format().framesIn(kMaxHeldByDeviceUs));
        // A lost stream will not play the rest, so waiting for its position would keep the headers
        // queued.
        giveBackUpTo(playback().isLost() ? UINT64_MAX : at.consumed - held);
    }

    // Counts only what was played, so it can lag behind headers already given back: in the case
    // traced in `advance`, 4800 against 6720.
    uint64_t position() override { return playback().position().played; }

    /// A queued header's `reserved` is the stream's position at its end.
    void giveBackUpTo(uint64_t frame)
    {
        // Marks grow along the queue, so the first one beyond `frame` ends the search.
        while (oldest() && oldest()->reserved <= frame) {
            WAVEHDR& header = finishOldest();
            // The header is off the queue and marked done before the callback sees it. The
            // device's lock is held here and is not recursive, so a callback that called the
            // device would wait for itself.
            if (m_callback)
                m_callback(m_handle, WOM_DONE, m_instance, reinterpret_cast<DWORD_PTR>(&header), 0);
        }
    }

    PlaybackStream& playback() { return static_cast<PlaybackStream&>(stream()); }

    const WaveOutProc m_callback;
    const DWORD_PTR m_instance;
    HWAVEOUT m_handle = nullptr;
};

} // namespace

UINT waveOutGetNumDevs()
{
    return SoundSystem::instance().endpointCount(SoundFlow::Render);
}

MMRESULT waveOutGetDevCapsW(UINT_PTR numberOrHandle, WAVEOUTCAPSW* caps, UINT)
{
    // `describe` sees only the WAVEINCAPSW part and does not fill in this field.
    caps->dwSupport = WAVECAPS_SAMPLEACCURATE;
    return WaveDevice::describe(SoundFlow::Render, numberOrHandle, caps);
}

MMRESULT waveOutMessage(HWAVEOUT number, UINT message, DWORD_PTR answer, DWORD_PTR size)
{
    return WaveDevice::answer(SoundFlow::Render, number, message, answer, size);
}

MMRESULT waveOutGetErrorTextW(MMRESULT error, LPWSTR text, UINT length)
{
    return WaveDevice::errorText(error, {text, length});
}

MMRESULT waveOutOpen(HWAVEOUT* device, UINT number, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    // Without the flag `callback` is ignored, and the caller learns that a buffer is done from
    // WHDR_DONE in its flags.
    const auto function = flags & CALLBACK_FUNCTION ? reinterpret_cast<WaveOutProc>(callback) : nullptr;
    return WaveDevice::open(device, std::make_shared<WaveOut>(function, instance), number, *format, flags);
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    return WaveDevice::close(device);
}

MMRESULT waveOutGetID(HWAVEOUT device, UINT* number)
{
    return WaveDevice::call(device, &WaveDevice::getNumber, number);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT)
{
    return WaveDevice::call(device, &WaveDevice::prepare, header);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT)
{
    return WaveDevice::call(device, &WaveDevice::unprepare, header);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT)
{
    // The handle is passed twice: once to find the device, and once for `write` to keep for the
    // callback.
    return WaveDevice::call(device, &WaveOut::write, device, header);
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    return WaveDevice::call(device, &WaveOut::reset);
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT)
{
    return WaveDevice::call(device, &WaveDevice::getPosition, time);
}
