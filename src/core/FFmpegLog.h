#pragma once

#include <QString>

#include <cstdarg>

/// FFmpeg's log, which a peer writes as well: each broken picture that a participant sends makes the decoder
/// complain in two or three lines, and some of them name no component. The engine passes FFmpeg's lines to
/// Qt's log, and lets those of what reads and decodes received video, and those that name no component,
/// through once a second at most for each kind of line, with the count of those they stand for. A kind is a
/// component, a level and a format: a host's different lines, and a line more severe than others, always
/// show. Any thread.
namespace FFmpegLog {

/// Has FFmpeg log through Qt, down to the level that FFmpeg is set to. Safe to call again.
void install();

/// The text of one call to FFmpeg's log, trimmed.
QString message(const char* format, va_list arguments);

/// `message` as a line of the log, which names what it came through.
QString line(void* context, const QString& message);

/// Logs `line`, which came through `context` at FFmpeg's `level` from `format`, unless it is one too many.
void write(void* context, int level, const char* format, const QString& line);

} // namespace FFmpegLog
