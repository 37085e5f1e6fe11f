#pragma once

/// The largest picture that a camera stream sends. It also decides which modes the camera is asked for.
enum ZavVideoResolution : int {
    ZavResolutionSD = 0,  ///< Up to 640 x 480.
    ZavResolutionHD = 1,  ///< Up to 1280 x 720.
    ZavResolutionFHD = 2, ///< Up to 1920 x 1080.
};
