/*
 * Maps the names of FFmpeg's Windows devices to what this machine has. "gdigrab" goes to the
 * screen input; other formats must match an entry of a fresh camera list, whose device node then
 * decides between a real camera and the virtual one.
 */
#include "platform/capture/CaptureDevice.h"

#include "platform/capture/Cameras.h"
#include "platform/capture/ScreenInput.h"
#include "platform/capture/Video4LinuxCamera.h"
#include "platform/capture/VirtualCamera.h"

#include <vector>

namespace {

/// A name only ever selects from the list, so that it can't make FFmpeg open a file or a URL.
std::optional<CameraInfo> findCamera(const std::string& format, const std::string& name)
{
    const std::vector<CameraInfo> cameras = listCameras();
    for (size_t index = 0; index < cameras.size(); ++index) {
        const CameraInfo& camera = cameras[index];
        // Of two cameras of one model, the friendly name finds the first; the alternative name can
        // tell them apart.
        const bool named =
            name == "video=" + camera.friendlyName || name == "video=" + camera.alternativeName;
        // The index is compared as text: "1" is the second camera in the list, while "01" is none.
        if ((format == "dshow" && named) || (format == "vfwcap" && name == std::to_string(index)))
            return camera;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<VideoInput> openCaptureDevice(const std::string& format, const std::string& name,
                                              const InputOptions& options, AVIOInterruptCB interrupt)
{
    if (format == "gdigrab")
        return openScreenInput(name, options);

    const std::optional<CameraInfo> camera = findCamera(format, name);
    if (!camera)
        return nullptr;
    return camera->deviceNode.empty() ? openVirtualCamera(options)
                                      : openVideo4LinuxCamera(camera->deviceNode, options, interrupt);
}
