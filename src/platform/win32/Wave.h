#pragma once

#include "platform/win32/WaveFormat.h"

// waveIn and waveOut. Any thread may call them. The default device has the number 0, so numbers shift when
// it changes or a device comes or goes; an open device stays what it is. Once that is gone, calls that need
// it answer MMSYSERR_NODRIVER, and it can still be reset and closed.

using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT MAXPNAMELEN = 32;
constexpr UINT MAXERRORLENGTH = 256;

using HWAVEIN = struct OpaqueWaveIn*;
using HWAVEOUT = struct OpaqueWaveOut*;

/// In place of a device number: the default device.
constexpr UINT WAVE_MAPPER = UINT(-1);

constexpr DWORD WAVE_FORMAT_QUERY = 0x1;
/// There is only one default here, for communication as for all else.
constexpr DWORD WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE = 0x10;
constexpr DWORD CALLBACK_NULL = 0;
/// For waveOut only. The function runs on the sound system's thread or inside `waveOutReset`, and must not
/// call the device.
constexpr DWORD CALLBACK_FUNCTION = 0x30000;
constexpr UINT WOM_DONE = 0x3BD;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    /// Stored atomically, and last, when the device gives the buffer back, so that it can be polled.
    DWORD dwBytesRecorded;
    DWORD dwFlags;
    /// These two are the device's while the header is queued.
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

constexpr UINT TIME_SAMPLES = 0x2;

struct MMTIME {
    UINT wType;
    union {
        DWORD sample;
    } u;
};

constexpr DWORD WAVE_FORMAT_48M16 = 0x4000;
constexpr DWORD WAVE_FORMAT_48S16 = 0x8000;
constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x20;

struct WAVEINCAPSW {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
};

struct WAVEOUTCAPSW : WAVEINCAPSW {
    DWORD dwSupport;
};

/// The two messages that a device takes, sent to its number in place of a handle. The first stores, in a
/// ULONG, how many bytes the second needs for the endpoint's id.
constexpr UINT DRV_QUERYFUNCTIONINSTANCEIDSIZE = 0x812;
constexpr UINT DRV_QUERYFUNCTIONINSTANCEID = 0x811;

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsW(UINT_PTR number, WAVEINCAPSW* caps, UINT size);
MMRESULT waveInMessage(HWAVEIN number, UINT message, DWORD_PTR answer, DWORD_PTR size);
MMRESULT waveInGetErrorTextW(MMRESULT error, LPWSTR text, UINT length);
MMRESULT waveInOpen(HWAVEIN* device, UINT number, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInGetID(HWAVEIN device, UINT* number);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT size);
/// Sound that comes while no buffer is queued is lost.
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
/// Stops, and gives every buffer back.
MMRESULT waveInReset(HWAVEIN device);
/// The frames that have reached the microphone since the open, also those still on their way to a buffer.
MMRESULT waveInGetPosition(HWAVEIN device, MMTIME* time, UINT size);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsW(UINT_PTR numberOrHandle, WAVEOUTCAPSW* caps, UINT size);
MMRESULT waveOutMessage(HWAVEOUT number, UINT message, DWORD_PTR answer, DWORD_PTR size);
MMRESULT waveOutGetErrorTextW(MMRESULT error, LPWSTR text, UINT length);
MMRESULT waveOutOpen(HWAVEOUT* device, UINT number, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutGetID(HWAVEOUT device, UINT* number);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
/// A device that goes gives back all its buffers, so that its writer comes again and finds out.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size);
/// Drops what has not been played, and gives every buffer back.
MMRESULT waveOutReset(HWAVEOUT device);
/// The frames that have come out of the speaker since the open.
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT size);
