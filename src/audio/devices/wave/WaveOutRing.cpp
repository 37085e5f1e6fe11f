/*
 * Plays chunks by copying each into the next buffer of a ring and handing its header to the
 * waveOut device. The headers are prepared once in open() and reused until the destructor. The
 * writer's thread counts chunks written and the device's callback counts those finished, so their
 * difference is what is still in flight. The meter gets the written samples and the device
 * position to work out the delay.
 */
#include "audio/devices/wave/WaveOutRing.h"

namespace {

bool succeeded(const char* call, MMRESULT result)
{
    if (result != MMSYSERR_NOERROR) {
        qWarning("%s() failed (err=%d)", call, result);
        wave::logErrorText<WaveOutApi>(result);
    }
    return result == MMSYSERR_NOERROR;
}

} // namespace

std::unique_ptr<WaveOutRing> WaveOutRing::open(WaveDeviceChoice choice)
{
    auto ring = std::make_unique<WaveOutRing>();
    if (!succeeded("waveOutOpen", ring->openDevice(choice)))
        return nullptr;
    ring->logDevice();
    ring->prepareHeaders();
    return ring;
}

WaveOutRing::~WaveOutRing()
{
    // A ring whose device did not open has no headers to unprepare and nothing to close.
    if (!m_device)
        return;
    // The reset ends pending chunks, whose WOM_DONE still reaches the callback. The counter it
    // touches is a member, alive until this body has ended.
    succeeded("waveOutReset", waveOutReset(m_device));
    for (WAVEHDR& header : m_headers)
        succeeded("waveOutUnprepareHeader", waveOutUnprepareHeader(m_device, &header, sizeof header));
    succeeded("waveOutClose", waveOutClose(m_device));
}

bool WaveOutRing::writeChunk(const PlayoutChunk& chunk)
{
    // Overwrites the buffer without asking whether the device is done with it, so callers must
    // write only while chunksInFlight() is below wave::kHeaders.
    m_buffers[m_next] = chunk;
    if (const MMRESULT error = waveOutWrite(m_device, &m_headers[m_next], sizeof(WAVEHDR))) {
        qInfo("waveOutWrite(%d) failed (err=%d)", m_next, error);
        wave::logErrorText<WaveOutApi>(error);
        // Neither m_next nor the counts have moved, so the next call uses the same buffer and the
        // failed chunk is not counted as in flight.
        return false;
    }
    m_next = (m_next + 1) % wave::kHeaders;
    ++m_writtenChunks;
    m_delay.addWritten(chunk.size());
    return true;
}

int WaveOutRing::delayMs()
{
    return m_delay.delayMs(wave::position<WaveOutApi>(m_device, "waveOutGetPosition()"));
}

void WaveOutRing::waveOutProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
{
    // The device also reports opening and closing here; only a finished buffer counts. The
    // increment is atomic because chunksInFlight() reads the counter on another thread.
    if (message == WOM_DONE)
        ++reinterpret_cast<WaveOutRing*>(instance)->m_playedChunks;
}

void WaveOutRing::loggingWaveOutProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
{
    if (message == WOM_DONE)
        qInfo().nospace() << "speaker process count is "
                          << ++reinterpret_cast<WaveOutRing*>(instance)->m_playedChunks;
}

MMRESULT WaveOutRing::openDevice(WaveDeviceChoice choice)
{
    // The callback gets this object's address, so the ring has to stay where it is while the
    // device is open.
    const wave::Callback callback{CALLBACK_FUNCTION, reinterpret_cast<DWORD_PTR>(&waveOutProc),
                                  reinterpret_cast<DWORD_PTR>(this)};
    if (const auto* type = std::get_if<WaveDeviceType>(&choice))
        return wave::openDefault<WaveOutApi>(&m_device, *type, kPlayoutFormat, callback);

    const UINT number = std::get<uint16_t>(choice);
    qInfo("opening output device corresponding to device ID %u", number);
    return wave::open<WaveOutApi>(&m_device, number, kPlayoutFormat, 0, callback);
}

void WaveOutRing::logDevice() const
{
    WAVEOUTCAPSW caps = {};
    // The handle stands in for a device number, which is not known when a default device was asked
    // for.
    succeeded("waveOutGetDevCaps",
              waveOutGetDevCapsW(reinterpret_cast<UINT_PTR>(m_device), &caps, sizeof caps));
    UINT number = 0;
    succeeded("waveOutGetID", waveOutGetID(m_device, &number));
    qInfo("utilized device ID : %u", number);
    qInfo("product name       : %s", qUtf8Printable(wave::text(caps.szPname)));
}

void WaveOutRing::prepareHeaders()
{
    for (int index = 0; index < wave::kHeaders; ++index) {
        WAVEHDR& header = m_headers[index];
        header.lpData = reinterpret_cast<char*>(m_buffers[index].data());
        // The length is in bytes, not samples, and covers the whole chunk.
        header.dwBufferLength = sizeof(PlayoutChunk);
        if (const MMRESULT error = waveOutPrepareHeader(m_device, &header, sizeof header)) {
            qInfo("waveOutPrepareHeader(%d) failed (err=%d)", index, error);
            wave::logErrorText<WaveOutApi>(error);
        }
        if (header.dwFlags != WHDR_PREPARED)
            qInfo("waveOutPrepareHeader(%d) failed (dwFlags != WHDR_PREPARED)", index);
    }
}
