#pragma once

#include <QMetaType>

/// Why a video pipeline or a classroom recording failed. The numbers are stable.
typedef enum _ZavCameraError {
    ZavErrorUnknown = 1000,

    ZavErrorOutputContext = 1001,     ///< No container fits the file's name, or the push can't be set up.
    ZavErrorVideoSource = 1002,       ///< Never raised: the recording's video source is always created.
    ZavErrorVideoEncoderLate = 1003,  ///< The video encoder did not open within a minute.
    ZavErrorAudioStream = 1005,       ///< An audio stream can't be added.
    ZavErrorOutputOpen = 1006,        ///< The file or the push can't be opened, or refuses its header, or
                                      ///< the push URL names no network protocol.
    ZavErrorAudioEncoder = 1007,      ///< The audio encoder can't be opened.
    ZavErrorNoFirstAudio = 1021,      ///< No sound was captured before the sound source gave up, 10 s after
                                      ///< it started, which it says first with `aCaptureExcept`: as when a
                                      ///< recording without the desktop's sound takes the engine's playout
                                      ///< while that does not run, since `startPlayerAudio` was not called.
    ZavErrorNoFirstVideo = 1022,      ///< Sound, but no picture, was captured within a minute.
    ZavErrorAudioRecorderLate = 1031, ///< The sound source was not ready within a minute.

    ZavErrorNoAudioFrame = 2000, ///< The sound source dried up.
    ZavErrorVideoWrite = 2001,   ///< Writing video keeps failing.
    ZavErrorAudioWrite = 2002,   ///< Writing sound failed more than 100 times.

    ZavErrorEncoderOpen = 3000, ///< The video encoder can't be opened.

    ZavErrorRead = 4000,          ///< Reading from the video input failed.
    ZavErrorInputOpen = 4001,     ///< The video input can't be opened.
    ZavErrorNoStreamInfo = 4002,  ///< The video input does not say what it holds.
    ZavErrorNoVideoStream = 4003, ///< The video input holds no video.

    ZavErrorFilterOutput = 5000,  ///< A filter graph failed to give a picture.
    ZavErrorSourceChange = 6000,  ///< The new window or rectangle can't be captured.
    ZavErrorOutputStalled = 8000, ///< The push took nothing for more than 10 s.
} ZavCameraError;

Q_DECLARE_METATYPE(ZavCameraError)
