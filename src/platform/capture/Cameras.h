#pragma once

#include <string>
#include <vector>

/// A camera of this machine. Either name opens it; both are UTF-8.
struct CameraInfo {
    std::string friendlyName;
    std::string alternativeName; ///< Unique, and the same for as long as the camera stays in its socket.
    std::string deviceNode;      ///< Empty for the virtual camera.
};

/// The cameras that are plugged in, followed by one named "virtual" when ZAV_VIRTUAL_CAMERA is set.
/// Any thread.
std::vector<CameraInfo> listCameras();
