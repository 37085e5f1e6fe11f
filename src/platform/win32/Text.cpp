/*
 * Converts text by way of QString and cuts it to fit fixed buffers.
 */
#include "platform/win32/Text.h"

#include <QString>

#include <algorithm>

std::string toUtf8(std::wstring_view text)
{
    return QString::fromWCharArray(text.data(), int(text.size())).toStdString();
}

std::wstring fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), int(text.size())).toStdWString();
}

void copyTruncated(std::wstring_view text, std::span<wchar_t> buffer)
{
    // An empty buffer has no room even for the terminator, and its size less one would wrap. In 4
    // places, "abcdef" becomes "abc".
    if (!buffer.empty())
        *std::ranges::copy(text.substr(0, buffer.size() - 1), buffer.begin()).out = L'\0';
}
