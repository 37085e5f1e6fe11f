/*
 * Cycles a fixed set of buffers between the waveIn device and a polling reader, using no callback.
 * A ring from open() has its buffers queued; the reader then looks at hasChunk(), takes
 * currentChunk() and calls advance(), which moves m_current on and may requeue an older buffer.
 * The m_held buffers just behind m_current stay away from the device for a while, and that
 * distance grows when a requeue is refused.
 */
#include "audio/devices/wave/WaveInRing.h"

#include <atomic>

namespace {

void warnOnFailure(const char* call, MMRESULT result)
{
    if (result != MMSYSERR_NOERROR)
        qWarning("fail to call %s, ret is %u", call, result);
}

} // namespace

std::unique_ptr<WaveInRing> WaveInRing::open(UINT number, SoundFormat format)
{
    HWAVEIN device = nullptr;
    if (const MMRESULT error = wave::open<WaveInApi>(&device, number, format)) {
        qWarning("waveInOpen() failed (err=%d)", error);
        return nullptr;
    }

    // From here the ring owns the device, so the early returns below close it through the
    // destructor.
    auto ring = std::make_unique<WaveInRing>(device, format);
    if (waveInGetID(device, &number) != MMSYSERR_NOERROR) {
        qWarning("fail to waveInGetID ");
        return nullptr;
    }
    return ring->queueAll() ? std::move(ring) : nullptr;
}

WaveInRing::WaveInRing(HWAVEIN device, SoundFormat format)
    : m_device(device)
    , m_format(format)
    , m_samples(wave::kHeaders * format.chunkSamples())
{
}

WaveInRing::~WaveInRing()
{
    warnOnFailure("waveInStop", waveInStop(m_device));
    // The reset makes the device let go of queued buffers, which must happen before they can be
    // unprepared and the device closed.
    warnOnFailure("waveInReset", waveInReset(m_device));
    for (WAVEHDR& header : m_headers)
        warnOnFailure("waveInUnprepareHeader", waveInUnprepareHeader(m_device, &header, sizeof header));
    warnOnFailure("waveInClose", waveInClose(m_device));
}

bool WaveInRing::queueAll()
{
    for (int index = 0; index < wave::kHeaders; ++index) {
        WAVEHDR& header = m_headers[index];
        header.lpData = reinterpret_cast<char*>(buffer(index).data());
        header.dwBufferLength = m_format.chunkBytes();
        if (waveInPrepareHeader(m_device, &header, sizeof header) != MMSYSERR_NOERROR) {
            qWarning("fail to waveInPrepareHeader");
            return false;
        }
        if (waveInAddBuffer(m_device, &header, sizeof header) != MMSYSERR_NOERROR) {
            qWarning("failt to waveInAddBuffer");
            return false;
        }
    }
    return true;
}

int WaveInRing::backlog()
{
    // The buffers held back were delivered already, though the device has not had them back to empty them.
    const int waiting = wave::kHeaders - m_held;
    int count = 0;
    while (count < waiting && isFull((m_current + count) % wave::kHeaders))
        ++count;
    if (count == waiting)
        qWarning("wave capture overflow...");
    return count;
}

bool WaveInRing::advance()
{
    // While the reserve fills up, nothing goes back. Later the oldest held buffer does: with
    // m_current 10 and m_holdBack 4, that is buffer 6, and 7 to 10 are then held.
    if (m_held < m_holdBack)
        ++m_held;
    else if (!giveBack(m_headers[(m_current + wave::kHeaders - m_holdBack) % wave::kHeaders]))
        return false;
    m_current = (m_current + 1) % wave::kHeaders;
    return true;
}

bool WaveInRing::giveBack(WAVEHDR& header)
{
    // Clears the old count, or isFull() would take the requeued buffer for a new chunk before the
    // device had filled it.
    header.dwBytesRecorded = 0;
    if (waveInUnprepareHeader(m_device, &header, sizeof header) != MMSYSERR_NOERROR)
        qWarning("fail to waveInUnprepareHeader");
    if (waveInPrepareHeader(m_device, &header, sizeof header) != MMSYSERR_NOERROR) {
        qWarning("fail to waveInPrepareHeader");
        return false;
    }
    if (waveInAddBuffer(m_device, &header, sizeof header) != MMSYSERR_NOERROR && m_holdBack < kMaxHoldBack)
        m_held = ++m_holdBack;
    return true;
}

bool WaveInRing::isFull(int index)
{
    WAVEHDR& header = m_headers[index];
    // The device writes this count outside the reader's control, hence the atomic read. A partly
    // filled buffer does not count as a chunk.
    return std::atomic_ref(header.dwBytesRecorded) == header.dwBufferLength;
}

std::span<int16_t> WaveInRing::buffer(int index)
{
    return std::span(m_samples).subspan(index * m_format.chunkSamples(), m_format.chunkSamples());
}
