/*
 * Plays chunks through a waveOut ring and keeps it going when the device fails. The ring's
 * presence is the open state: `InitPlayout` opens the mixer's speaker side and then the ring, and
 * `StopPlayout` undoes both. The owner asks `idleChunkCount` how much it may write, then calls
 * `writePlayoutChunk`. A failed write closes and reopens the device, and the run of failures slows
 * down what `idleChunkCount` offers.
 */
#include "audio/devices/wave/AudioDeviceWaveSpeaker.h"

#include "audio/devices/wave/AudioMixerManager.h"
#include "audio/devices/wave/DeviceDump.h"
#include "audio/devices/wave/WaveOutRing.h"
#include "core/Clock.h"

#include <utility>

namespace {

constexpr int kMaxChunksInFlight = 16;
constexpr unsigned kMaxWriteErrors = 10;
constexpr int64_t kRetryIntervalMs = 1000;

} // namespace

AudioDeviceWaveSpeaker::AudioDeviceWaveSpeaker(int /*id*/)
    : m_mixerManager(*AudioMixerManager::instance())
{
    qInfo("AudioDeviceWaveSpeaker::AudioDeviceWaveSpeaker created");
}

AudioDeviceWaveSpeaker::~AudioDeviceWaveSpeaker()
{
    qInfo("AudioDeviceWaveSpeaker::~AudioDeviceWaveSpeaker destroyed");
    // Only its own side: the microphones' controls must work for as long as they are open.
    m_mixerManager.CloseSpeaker();
}

int AudioDeviceWaveSpeaker::openPlayer(int /*index*/)
{
    SetPlayoutDevice(kDefaultDevice);
    return InitPlayout();
}

int AudioDeviceWaveSpeaker::stopPlayer()
{
    return StopPlayout();
}

int AudioDeviceWaveSpeaker::startPlayer()
{
    // The device plays from the first write on.
    return 0;
}

int AudioDeviceWaveSpeaker::playerState()
{
    return 0;
}

int AudioDeviceWaveSpeaker::selectPlayOutDev(int index)
{
    if (index < 0 || index >= PlayoutDevices()) {
        qWarning("selectPlayOutDev index is out of range");
        return -1;
    }
    // Must come first: with a ring still open, `SetPlayoutDevice` would refuse and `InitPlayout`
    // would return without opening anything.
    StopPlayout();
    return openPlayer(index);
}

int AudioDeviceWaveSpeaker::SetPlayoutDevice(WaveDeviceType type)
{
    // `m_device` is read only while opening, so a change under an open ring would have no effect
    // on what plays.
    if (m_ring) {
        qWarning("AudioDeviceWaveSpeaker::SetPlayoutDevice: playout is already initialized");
        return -1;
    }
    m_device = type;
    return 0;
}

int AudioDeviceWaveSpeaker::SetPlayoutDevice(uint16_t number)
{
    if (m_ring)
        return -1;
    const UINT count = waveOutGetNumDevs();
    qInfo("number of availiable waveform-audio output devices is %u", count);
    if (number >= count) {
        qWarning("device index is out of range [0,%u]", count - 1);
        return -1;
    }
    m_device = number;
    return 0;
}

int AudioDeviceWaveSpeaker::InitPlayout()
{
    if (m_ring) {
        qWarning("AudioDeviceWaveSpeaker::InitPlayout: playout is already initialized");
        return 0;
    }
    if (InitSpeaker() != 0) {
        qWarning("InitSpeaker() failed");
        return -1;
    }
    dumpPlayoutDevices();

    m_ring = WaveOutRing::open(m_device);
    if (!m_ring)
        return -1;
    // Lets the next closed period be logged once again.
    m_hasLoggedClosed = false;
    qInfo("initial playout status: _playBufDelay=80, _minPlayBufDelay=25");
    return 0;
}

int AudioDeviceWaveSpeaker::StopPlayout()
{
    if (m_ring) {
        m_ring.reset();
        qWarning("_hWaveOut is now set to NULL");
        m_mixerManager.CloseSpeaker();
    }
    return 0;
}

int AudioDeviceWaveSpeaker::ownedChunkCount()
{
    return isOpenFor("ownedChunkCount") ? m_ring->chunksInFlight() : 0;
}

int AudioDeviceWaveSpeaker::idleChunkCount()
{
    if (!isOpenFor("idleChunkCount"))
        return 0;
    // A device that opens but takes nothing is always empty, so the owner would reopen it without rest.
    if (m_writeErrors > kMaxWriteErrors)
        return Clock::nowMs() - m_lastFailureMs < kRetryIntervalMs ? 0 : 1;
    // With 5 chunks in flight, 11 more may be written. The lower limit keeps the answer from going
    // negative.
    return std::max(0, kMaxChunksInFlight - m_ring->chunksInFlight());
}

bool AudioDeviceWaveSpeaker::writePlayoutChunk(const PlayoutChunk& chunk)
{
    if (!m_ring)
        return false;
    if (!m_ring->writeChunk(chunk)) {
        recoverFromFailedWrite();
        return false;
    }
    // One good write ends the slow retries. `m_hasError` stays set until `ClearPlayoutError`.
    m_writeErrors = 0;
    return true;
}

int AudioDeviceWaveSpeaker::PlayoutDelay()
{
    return m_ring ? m_ring->delayMs() : 0;
}

bool AudioDeviceWaveSpeaker::isOpenFor(const char* operation)
{
    // The flag changes only while there is no ring, and both counting methods share it, so just
    // the first of them to ask is logged.
    if (!m_ring && !std::exchange(m_hasLoggedClosed, true))
        qInfo("AudioDeviceWaveSpeaker::%s  _hWaveOut == NULL ", operation);
    return m_ring != nullptr;
}

// The chunk that failed is not written again. `m_writeErrors` survives the reopening on purpose:
// if opening cleared it, a device that opens but takes nothing would never reach the limit.
void AudioDeviceWaveSpeaker::recoverFromFailedWrite()
{
    if (++m_writeErrors > kMaxWriteErrors) {
        if (std::exchange(m_hasError, true))
            qInfo("pending playout error exists");
        qInfo("kPlayoutError message posted: _writeErrors=%u", m_writeErrors);
    }
    StopPlayout();
    openPlayer(0);
    // Taken after the reopening, so that the time this needs does not use up the retry interval.
    m_lastFailureMs = Clock::nowMs();
}
