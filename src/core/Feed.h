#pragma once

#include "core/LogThrottle.h"

#include <QtGlobal>

#include <utility>

/// Whether what the host feeds can be read at all. If not, logs why under the name of `function`, through
/// `lines`, since what the host feeds comes from peers.
inline bool isValidFeed(const char* function, const char* data, uint len, LogThrottle& lines)
{
    const bool readable = len != 0 && std::in_range<int>(len);
    if (readable && data)
        return true;
    if (const auto count = lines.count()) {
        if (!readable)
            qWarning("[%s] invalid length of data: %u %s", function, len,
                     qPrintable(LogThrottle::times(*count)));
        else
            qWarning("[%s] data is null %s", function, qPrintable(LogThrottle::times(*count)));
    }
    return false;
}

/// The same, logging every time.
inline bool isValidFeed(const char* function, const char* data, uint len)
{
    LogThrottle always;
    return isValidFeed(function, data, len, always);
}
