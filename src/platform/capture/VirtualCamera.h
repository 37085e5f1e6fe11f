#pragma once

#include "platform/capture/VideoInput.h"

#include <memory>
#include <string>

/// What ZAV_VIRTUAL_CAMERA asks for: "pattern" or the path of a video file. Empty when it is not set.
std::string virtualCameraSource();

/// A camera for machines that have none. Like a real one, it refuses a size or a rate that it lacks: the
/// moving pattern comes in 640 x 480 and 1280 x 720 at 30 and 15 pictures a second, and a file, which is
/// looped, at its own size and pace.
std::unique_ptr<VideoInput> openVirtualCamera(const InputOptions& options);
