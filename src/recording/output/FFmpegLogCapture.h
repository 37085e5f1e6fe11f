#pragma once

/// Collects FFmpeg's error lines, from the whole process, so that a failed recording can tell the host what
/// went wrong. Any thread.

/// Starts with an empty list. From the first call on, FFmpeg's errors go to Qt's log and the rest nowhere.
void ffmpeg_log_capture_begin();

void ffmpeg_log_capture_end();

/// Hands the latest lines, if there are any, to the host's statistics callback and forgets them.
void ffmpeg_log_capture_upload();
