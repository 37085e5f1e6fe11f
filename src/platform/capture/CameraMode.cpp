/*
 * Reads the two mode options with FFmpeg's own parsers, so that named sizes and rates work too,
 * and later holds the stream of an opened camera against them.
 */
#include "platform/capture/CameraMode.h"

extern "C" {
#include <libavutil/parseutils.h>
}

std::optional<CameraMode> CameraMode::parse(const InputOptions& options)
{
    CameraMode mode;
    if (const auto size = options.find("video_size"); size != options.end()) {
        if (av_parse_video_size(&mode.width, &mode.height, size->second.c_str()) < 0)
            return std::nullopt;
    }
    if (const auto rate = options.find("framerate"); rate != options.end()) {
        AVRational fps{};
        if (av_parse_video_rate(&fps, rate->second.c_str()) < 0)
            return std::nullopt;
        // Cut to a whole number as in `DemuxedInput::videoStream`, so that "30000/1001" is 29 on
        // both sides of the comparison.
        mode.fps = fps.num / fps.den;
    }
    return mode;
}

bool CameraMode::isMetBy(const VideoInput& camera) const
{
    const auto stream = camera.videoStream();
    if (!stream)
        return false;
    const bool sizeMet =
        !width || (width == stream->parameters->width && height == stream->parameters->height);
    return sizeMet && (!fps || fps == stream->fps);
}
