/*
 * Asks the host for a setting's text and parses it as an `int`, or falls back to the caller's
 * default.
 */
#include "core/Settings.h"

#include "core/MediaProtocolCallbacks.h"

#include <QDebug>

#include <cstdlib>
#include <utility>

std::optional<int> Settings::integer(const std::string& key)
{
    const std::string answer = MediaProtocolCallbacks::getConfig(key);
    if (answer.empty())
        return std::nullopt;

    char* end = nullptr;
    const long long value = std::strtoll(answer.c_str(), &end, 10);
    // `end` stays at the start when no digits were read. "12ms" gives 12; 3000000000 parses but
    // doesn't fit an `int`.
    if (end == answer.c_str() || !std::in_range<int>(value)) {
        qWarning("%s is not an integer, its default is kept", key.c_str());
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int Settings::integerOrDefault(const std::string& key, int defaultValue)
{
    if (const auto value = integer(key))
        return *value;

    // "audio/gain" is logged as "gain"; without a slash, `npos + 1` wraps to 0 and the whole key
    // stays.
    const std::string name = key.substr(key.find('/') + 1);
    qInfo("can not get %s value, default is %d", name.c_str(), defaultValue);
    return defaultValue;
}
