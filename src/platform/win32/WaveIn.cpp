/*
 * Implements waveIn as a WaveDevice whose queued headers are filled from a capture stream. The
 * exported functions turn a handle into a locked call on the device. Each time the stream moves
 * on, `advance` copies sound into the oldest header and gives it back once full, and drops what
 * comes while none is queued. All state here is used under the base class's lock.
 */
#include "platform/win32/WaveDevice.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

class WaveIn final : public WaveDevice {
public:
    WaveIn()
        : WaveDevice(SoundFlow::Capture)
    {
    }

    MMRESULT addBuffer(WAVEHDR* header)
    {
        const MMRESULT result = check(*header);
        if (result == MMSYSERR_NOERROR)
            enqueue(*header);
        return result;
    }

    MMRESULT start()
    {
        m_isRecording = capture().start();
        return m_isRecording ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    }

    // Headers stay queued, and a partly filled one keeps its sound: after the next start, filling
    // goes on at `m_filledBytes`.
    MMRESULT stop()
    {
        m_isRecording = false;
        return capture().stop() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    }

    MMRESULT reset()
    {
        // The result is ignored, so that headers come back even when the stream can't be stopped.
        stop();
        capture().discard();
        // The first header returns with what it has so far, the others with 0. If 960 of 1920
        // bytes were filled, it reports 960.
        while (oldest())
            giveBack();
        return MMSYSERR_NOERROR;
    }

private:
    std::unique_ptr<SoundStream> openStream(StreamRequest request) override
    {
        return SoundSystem::instance().openCapture(std::move(request));
    }

    void advance() override
    {
        // One read may not fill a header, and a full one leaves the queue, so both conditions are
        // tested again after each block.
        while (capture().available() > 0 && oldest())
            fill(*oldest());
        // Sound kept for later would come out as if it were fresh, and be stamped so.
        if (!oldest())
            capture().discard();
    }

    uint64_t position() override
    {
        // Adds the sound that the latency holds back: 10,000 us at 48000 Hz are 480 frames, so a
        // stream position of 4800 is reported as 5280. When not recording, nothing is added.
        const int64_t onTheirWay = m_isRecording ? format().framesIn(capture().latencyUs()) : 0;
        return capture().position() + onTheirWay;
    }

    void fill(WAVEHDR& header)
    {
        // The part of the header that is still free: with 1440 of 1920 bytes filled, the last 480.
        const auto room =
            as_writable_bytes(std::span(header.lpData, header.dwBufferLength)).subspan(m_filledBytes);
        const CapturedBlock block = capture().read(room);
        const size_t bytes = block.frames * format().bytesPerFrame();
        // The zeros for a silent block are written here; they mean silence in 16-bit PCM and in
        // 32-bit float alike.
        if (block.isSilent)
            std::ranges::fill(room.first(bytes), std::byte());
        m_filledBytes += bytes;
        if (m_filledBytes == header.dwBufferLength)
            giveBack();
    }

    // The right side runs first and resets the count for the next header. `finishOldest` then sets
    // the flags, and the store comes last, so whoever polls and sees the byte count also finds the
    // flags and the sound in place.
    void giveBack() { std::atomic_ref(finishOldest().dwBytesRecorded) = std::exchange(m_filledBytes, 0); }

    // The cast holds because `openStream` makes the stream with `openCapture`.
    CaptureStream& capture() { return static_cast<CaptureStream&>(stream()); }

    bool m_isRecording = false;
    DWORD m_filledBytes = 0; ///< Of the oldest header.
};

} // namespace

UINT waveInGetNumDevs()
{
    return SoundSystem::instance().endpointCount(SoundFlow::Capture);
}

MMRESULT waveInGetDevCapsW(UINT_PTR number, WAVEINCAPSW* caps, UINT)
{
    return WaveDevice::describe(SoundFlow::Capture, number, caps);
}

MMRESULT waveInMessage(HWAVEIN number, UINT message, DWORD_PTR answer, DWORD_PTR size)
{
    return WaveDevice::answer(SoundFlow::Capture, number, message, answer, size);
}

MMRESULT waveInGetErrorTextW(MMRESULT error, LPWSTR text, UINT length)
{
    return WaveDevice::errorText(error, {text, length});
}

MMRESULT waveInOpen(HWAVEIN* device, UINT number, const WAVEFORMATEX* format, DWORD_PTR, DWORD_PTR,
                    DWORD flags)
{
    if (flags & CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    // Each open makes a new device; after a failure or a query it never enters the table and is
    // destroyed on return.
    return WaveDevice::open(device, std::make_shared<WaveIn>(), number, *format, flags);
}

MMRESULT waveInClose(HWAVEIN device)
{
    return WaveDevice::close(device);
}

MMRESULT waveInGetID(HWAVEIN device, UINT* number)
{
    return WaveDevice::call(device, &WaveDevice::getNumber, number);
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT)
{
    return WaveDevice::call(device, &WaveDevice::prepare, header);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT)
{
    return WaveDevice::call(device, &WaveDevice::unprepare, header);
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT)
{
    // Naming a WaveIn method makes `call` cast to WaveIn, so the handle of a waveOut device is
    // answered with MMSYSERR_INVALHANDLE.
    return WaveDevice::call(device, &WaveIn::addBuffer, header);
}

MMRESULT waveInStart(HWAVEIN device)
{
    return WaveDevice::call(device, &WaveIn::start);
}

MMRESULT waveInStop(HWAVEIN device)
{
    return WaveDevice::call(device, &WaveIn::stop);
}

MMRESULT waveInReset(HWAVEIN device)
{
    return WaveDevice::call(device, &WaveIn::reset);
}

MMRESULT waveInGetPosition(HWAVEIN device, MMTIME* time, UINT)
{
    return WaveDevice::call(device, &WaveDevice::getPosition, time);
}
