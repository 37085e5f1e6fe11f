#pragma once

// Include the WebRTC audio processing through this header, or its options are silently ignored.
//
// webrtc::Config files each option under the address of a static variable in a template. The engine's symbols
// are hidden, so it would get variables of its own, and the library would look under other addresses. These
// specializations use the library's variables. An option that is not listed here does not work.

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#define ZAV_IMPORT_WEBRTC_OPTION(Option, nameLength)                                                         \
    extern char webRtcKeyOf##Option __asm__("_ZZN6webrtc6Config10identifierINS_" #nameLength #Option         \
                                            "EEEPvvE14id_placeholder");                                      \
    template <>                                                                                              \
    inline void* webrtc::Config::identifier<webrtc::Option>()                                                \
    {                                                                                                        \
        return &webRtcKeyOf##Option;                                                                         \
    }

ZAV_IMPORT_WEBRTC_OPTION(DelayAgnostic, 13)
ZAV_IMPORT_WEBRTC_OPTION(ExperimentalAgc, 15)
ZAV_IMPORT_WEBRTC_OPTION(ExtendedFilter, 14)

#undef ZAV_IMPORT_WEBRTC_OPTION
