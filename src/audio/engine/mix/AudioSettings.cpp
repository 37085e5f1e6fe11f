/*
 * Reads the audio choices from the host's settings, with a default for each, and logs the answers.
 */
#include "audio/engine/mix/AudioSettings.h"

#include "core/MediaProtocolCallbacks.h"
#include "core/Settings.h"

#include <QDebug>

namespace {

template <typename Value>
Value read(const std::string& name, Value defaultValue)
{
    // With a bool as `Value`, any non-zero integer becomes true.
    const auto value = static_cast<Value>(Settings::integerOrDefault("ZAVCamera/" + name, defaultValue));
    qInfo().nospace() << (name + " from INI file: ").c_str() << value;
    return value;
}

} // namespace

AudioSettings AudioSettings::readConfig()
{
    AudioSettings settings;
    settings.aecEnabled = read("AEC_ENABLED", true);
    settings.coreAudioEnabled = read("CA_ENABLED", 0);
    settings.useCoreSpeaker = read("USE_CS", 0) != 0;

    // These two have no effect, and are only logged.
    read("USE_OLD_ACAPTURE", 0);
    // Logs true unless the host's text is exactly "true".
    qInfo().nospace() << "_selfCaptureFlag: "
                      << (MediaProtocolCallbacks::getConfig("MediaPlayer/RECORD_BY_SYSTEM_AUDIO") != "true");
    return settings;
}
