#pragma once

#include "core/LogThrottle.h"

#include <QDebug>
#include <QString>

#include <utility>

/// Whether what the host feeds can be read at all. If not, logs why under the name of `function`, through
/// `lines`, since what the host feeds comes from peers.
inline bool isValidFeed(const char* function, const char* data, uint len, LogThrottle& lines)
{
    const bool readable = len != 0 && std::in_range<int>(len);
    if (readable && data)
        return true;
    if (const auto count = lines.count()) {
        const QString line = readable ? QString("[%1] data is null").arg(function)
                                      : QString("[%1] invalid length of data: %2").arg(function).arg(len);
        qWarning().noquote() << line << LogThrottle::times(*count);
    }
    return false;
}

/// The same, logging every time.
inline bool isValidFeed(const char* function, const char* data, uint len)
{
    LogThrottle always;
    return isValidFeed(function, data, len, always);
}
