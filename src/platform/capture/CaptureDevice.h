#pragma once

#include "platform/capture/VideoInput.h"

#include <memory>
#include <string>

/// Opens this machine's equal of one of FFmpeg's Windows input devices, or returns null.
///
///   format     name                       options
///   "dshow"    "video=" + a camera's name "video_size" and "framerate", which the camera must offer
///   "vfwcap"   a camera's index           the same
///   "gdigrab"  "desktop"                  "framerate", "draw_mouse", "show_region", and a rectangle as
///              "title=" + a window's      "offset_x", "offset_y", "vid_width" and "vid_height"
///
/// A read never waits for the next picture; every packet stands alone and may outlive the input. Screen
/// packets tell the decoder their size, which follows the window's.
std::unique_ptr<VideoInput> openCaptureDevice(const std::string& format, const std::string& name,
                                              const InputOptions& options, AVIOInterruptCB interrupt = {});
