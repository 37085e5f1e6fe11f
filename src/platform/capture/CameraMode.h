#pragma once

#include "platform/capture/VideoInput.h"

/// The picture size and the rate that a camera is asked for. Zero leaves the choice to the camera.
struct CameraMode {
    int width = 0;
    int height = 0;
    int fps = 0;

    /// From "video_size" and "framerate". Empty when either is malformed.
    static std::optional<CameraMode> parse(const InputOptions& options);

    /// A driver answers a mode that it lacks with the nearest one that it has; that must count as a refusal.
    bool isMetBy(const VideoInput& camera) const;
};
