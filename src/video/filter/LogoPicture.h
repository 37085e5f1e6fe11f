#pragma once

#include <QString>

#include <cstdint>

/// What a logo's file holds, read as the filter graph reads it. The filter's thread.
namespace LogoPicture {

/// A 4K picture, twice each side of the largest recording. A few bytes can describe a far larger one, which
/// would take seconds and gigabytes to decode for a logo that is shown no larger than the recording.
constexpr int64_t kMostPixels = int64_t{3840} * 2160;

/// Whether the file is a picture of at most `kMostPixels`. Never holds a larger one in memory.
bool isUsable(const QString& path);

} // namespace LogoPicture
