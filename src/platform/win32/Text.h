#pragma once

#include <span>
#include <string>

// What is not valid Unicode is replaced, so these never fail.
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

/// Copies as much of `text` as fits with its terminator.
void copyTruncated(std::wstring_view text, std::span<wchar_t> buffer);
