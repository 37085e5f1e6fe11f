#pragma once

#include "ZavExport.h"

#include <QString>

/// A microphone.
struct ZAV_EXPORT _ZavAudioInDevInfo {
    QString name;  ///< For display.
    QString id;    ///< What a microphone player's `open_audio` takes.
    int index = 0; ///< The device's position in the system's list.
};

/// A speaker.
struct ZAV_EXPORT _ZavAudioOutDevInfo {
    QString name; ///< For display.
    int index = 0;
};

/// A camera. Either name opens it.
struct ZAV_EXPORT ZavAVDeviceInfo {
    QString alternativeName; ///< Tells two cameras of one model apart.
    QString friendlyName;    ///< For display.
};
