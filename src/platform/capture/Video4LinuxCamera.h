#pragma once

#include "platform/capture/VideoInput.h"

#include <memory>
#include <string>

/// Null when the camera is busy, gone, or lacks the size or the rate in `options`.
std::unique_ptr<VideoInput> openVideo4LinuxCamera(const std::string& deviceNode, const InputOptions& options,
                                                  AVIOInterruptCB interrupt);
