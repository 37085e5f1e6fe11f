/*
 * Implements what capture and playback devices share: the numbering of endpoints, the opening and
 * closing of a stream, and a linked queue of the caller's headers. A device connects first and
 * enters the handle table only after that; from then on `call` finds it there and runs one
 * operation under its lock. The stream's progress callback takes the same lock and runs `advance`,
 * where the derived class gives finished headers back. Closing needs an empty queue, so headers
 * still queued must finish or be reset first.
 */
#include "platform/win32/WaveDevice.h"

#include "platform/win32/Text.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kQueueSeconds = 2;

/// In the order of their numbers.
std::vector<SoundEndpoint> numberedEndpoints(SoundFlow flow)
{
    auto endpoints = SoundSystem::instance().endpoints(flow);
    if (const auto preferred = SoundSystem::instance().defaultEndpoint(flow)) {
        const auto found = std::ranges::find(endpoints, preferred->id, &SoundEndpoint::id);
        // Moves the default to the front and keeps the order of the rest: with C as the default, A
        // B C D becomes C A B D.
        if (found != endpoints.end())
            std::rotate(endpoints.begin(), found, found + 1);
    }
    return endpoints;
}

} // namespace

std::optional<SoundEndpoint> WaveDevice::endpointAt(SoundFlow flow, UINT_PTR number)
{
    const auto endpoints = numberedEndpoints(flow);
    const size_t index = number == WAVE_MAPPER ? 0 : number;
    return index < endpoints.size() ? std::optional(endpoints[index]) : std::nullopt;
}

MMRESULT WaveDevice::describe(SoundFlow flow, UINT_PTR numberOrHandle, WAVEINCAPSW* caps)
{
    const SoundSystem& system = SoundSystem::instance();
    // The value may be a handle or a number, so the table is asked first, and what it does not
    // know is taken as a number.
    const auto device = Table::instance().find(reinterpret_cast<void*>(numberOrHandle));
    const auto endpoint =
        device ? system.findEndpoint(flow, device->endpointId()) : endpointAt(flow, numberOrHandle);
    if (!endpoint)
        return device ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;

    *caps = {};
    // The assignment above clears only the WAVEINCAPSW part, so a `dwSupport` that
    // waveOutGetDevCapsW has set before stays as it is.
    copyTruncated(fromUtf8(endpoint->name), caps->szPname);
    caps->wChannels = endpoint->mixFormat.channels;
    if (system.supports(flow, endpoint->id, {48000, 1}))
        caps->dwFormats |= WAVE_FORMAT_48M16;
    if (system.supports(flow, endpoint->id, {48000, 2}))
        caps->dwFormats |= WAVE_FORMAT_48S16;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::answer(SoundFlow flow, const void* number, UINT message, DWORD_PTR answer,
                            DWORD_PTR size)
{
    const auto endpoint = endpointAt(flow, reinterpret_cast<UINT_PTR>(number));
    if (!endpoint)
        return MMSYSERR_BADDEVICEID;

    const std::wstring id = fromUtf8(endpoint->id);
    // Counts the terminator: an id of 2 characters needs 3 * 4 = 12 bytes where WCHAR has 4.
    const size_t bytes = (id.size() + 1) * sizeof(WCHAR);
    switch (message) {
    case DRV_QUERYFUNCTIONINSTANCEIDSIZE:
        *reinterpret_cast<ULONG*>(answer) = bytes;
        return MMSYSERR_NOERROR;
    case DRV_QUERYFUNCTIONINSTANCEID:
        if (size < bytes)
            return MMSYSERR_INVALPARAM;
        copyTruncated(id, {reinterpret_cast<WCHAR*>(answer), id.size() + 1});
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

MMRESULT WaveDevice::errorText(MMRESULT error, std::span<WCHAR> text)
{
    using Entry = std::pair<MMRESULT, const WCHAR*>;
    static constexpr Entry kTexts[] = {
        {MMSYSERR_NOERROR, L"No error."},
        {MMSYSERR_ERROR, L"The sound system refused."},
        {MMSYSERR_BADDEVICEID, L"No device has this number."},
        {MMSYSERR_INVALHANDLE, L"The device is not open."},
        {MMSYSERR_NODRIVER, L"The device is gone."},
        {MMSYSERR_NOTSUPPORTED, L"The device can't do this."},
        {MMSYSERR_INVALFLAG, L"A flag is not valid."},
        {MMSYSERR_INVALPARAM, L"A parameter is not valid."},
        {WAVERR_BADFORMAT, L"The device does not take this format."},
        {WAVERR_STILLPLAYING, L"A buffer is still queued."},
        {WAVERR_UNPREPARED, L"The header has not been prepared."},
    };
    const auto* const found = std::ranges::find(kTexts, error, &Entry::first);
    // For an unknown error the caller's buffer is left untouched.
    if (found == std::end(kTexts))
        return MMSYSERR_BADERRNUM;
    copyTruncated(found->second, text);
    return MMSYSERR_NOERROR;
}

WaveDevice::WaveDevice(SoundFlow flow)
    : m_flow(flow)
{
}

MMRESULT WaveDevice::connect(UINT number, const WAVEFORMATEX& format, bool isQuery)
{
    const auto endpoint = endpointAt(m_flow, number);
    if (!endpoint)
        return MMSYSERR_BADDEVICEID;
    const auto streamFormat = toStreamFormat(format);
    if (!streamFormat || !SoundSystem::instance().supports(m_flow, endpoint->id, *streamFormat))
        return WAVERR_BADFORMAT;
    // A query ends here, after the same checks as a real open but before any stream exists.
    if (isQuery)
        return MMSYSERR_NOERROR;

    // No lock is needed yet: the device has no handle, and the callback does nothing until
    // `m_stream` is set. These fields must be set before that, because `advance` works with the
    // format.
    m_endpointId = endpoint->id;
    m_format = *streamFormat;
    const auto onProgress = [this] {
        const std::lock_guard lock(m_mutex);
        if (m_stream)
            advance();
    };
    // Opened without the lock, since the callback takes it. Progress reported before the stream is
    // stored below is ignored. The queue is given in frames: at 48000 Hz it is 2 * 48000 = 96000.
    auto stream = openStream({m_endpointId, m_format, kQueueSeconds * m_format.sampleRate, onProgress});

    const std::lock_guard lock(m_mutex);
    m_stream = std::move(stream);
    return m_stream ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT WaveDevice::close(const void* handle)
{
    const auto device = Table::instance().find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;

    // Its destructor waits for a callback that may be waiting for the lock, so it goes after that.
    std::unique_ptr<SoundStream> stream;
    // `device` is declared before the lock, so it keeps the mutex alive until the unlock, even
    // once the table has let go of it.
    const std::lock_guard lock(device->m_mutex);
    if (device->m_oldest)
        return WAVERR_STILLPLAYING;
    // A `call` that found the device earlier and is waiting for the lock will see an empty
    // `m_stream` and answer MMSYSERR_INVALHANDLE.
    stream = std::move(device->m_stream);
    Table::instance().remove(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::getNumber(UINT* number)
{
    // Looks the id up in the present order, so the answer can differ from the number used to open
    // the device.
    const auto endpoints = numberedEndpoints(m_flow);
    const auto found = std::ranges::find(endpoints, m_endpointId, &SoundEndpoint::id);
    if (found == endpoints.end())
        return MMSYSERR_NODRIVER;
    *number = found - endpoints.begin();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::getPosition(MMTIME* time)
{
    if (m_stream->isLost())
        return MMSYSERR_NODRIVER;
    time->wType = TIME_SAMPLES;
    // The count wraps at 2^32 frames, which at 48000 Hz is after nearly 25 hours.
    time->u.sample = static_cast<DWORD>(position());
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::prepare(WAVEHDR* header)
{
    // Only whole frames are accepted: with 4 bytes per frame, 4096 bytes pass and 4098 don't.
    // WaveIn depends on this, as it fills by whole frames and gives a header back only when it is
    // exactly full.
    if (!header->lpData || header->dwBufferLength == 0 ||
        header->dwBufferLength % m_format.bytesPerFrame() != 0)
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::unprepare(WAVEHDR* header)
{
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::check(const WAVEHDR& header) const
{
    if (!(header.dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header.dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    return m_stream->isLost() ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

void WaveDevice::enqueue(WAVEHDR& header)
{
    // Assigning the flags, not adding to them, also clears WHDR_DONE from an earlier round.
    header.dwFlags = WHDR_PREPARED | WHDR_INQUEUE;
    header.lpNext = nullptr;
    (m_oldest ? m_newest->lpNext : m_oldest) = &header;
    // `m_newest` is not reset when the queue runs empty, so only `m_oldest` tells whether there is
    // a header to link behind.
    m_newest = &header;
}

// The queue must not be empty. The header stays prepared, so it can be queued again without
// another call to `prepare`.
WAVEHDR& WaveDevice::finishOldest()
{
    WAVEHDR& header = *std::exchange(m_oldest, m_oldest->lpNext);
    header.dwFlags = WHDR_PREPARED | WHDR_DONE;
    return header;
}
