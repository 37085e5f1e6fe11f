#pragma once

#include "platform/capture/VideoInput.h"

#include <memory>
#include <string>

/// Opens the desktop, a rectangle of it, or a window, by the names and options of `openCaptureDevice`.
///
/// A window is followed through moves and resizes. What of it is off the screen is black, and while none of
/// it shows, its last picture is repeated. Reading fails once it is gone.
std::unique_ptr<VideoInput> openScreenInput(const std::string& name, const InputOptions& options);
