#pragma once

#include <QtGlobal>

#include <utility>

/// Whether what the host feeds can be read at all. If not, logs why under the name of `function`.
inline bool isValidFeed(const char* function, const char* data, uint len)
{
    if (len == 0 || !std::in_range<int>(len)) {
        qWarning("[%s] invalid length of data: %u", function, len);
        return false;
    }
    if (!data) {
        qWarning("[%s] data is null", function);
        return false;
    }
    return true;
}
