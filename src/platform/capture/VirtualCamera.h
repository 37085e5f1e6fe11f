#pragma once

#include <cstdlib>
#include <string>

/// What the virtual camera shows: "pattern" or the path of a video file. Empty when there is no such camera.
inline std::string virtualCameraSource()
{
    const char* source = std::getenv("ZAV_VIRTUAL_CAMERA");
    return source ? source : "";
}
