/*
 * Asks udev for the video4linux devices and each of their nodes for its abilities, and keeps those
 * that can capture. The virtual camera comes last and has no device node, by which
 * `openCaptureDevice` tells it from the others.
 */
#include "platform/capture/Cameras.h"

#include "platform/Handle.h"
#include "platform/capture/VirtualCamera.h"

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

/// The model's name, if pictures can be had from the node. A webcam has a second node for its metadata.
std::optional<std::string> cameraModel(const char* node)
{
    const int device = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0)
        return std::nullopt;
    v4l2_capability about{};
    const bool answered = ioctl(device, VIDIOC_QUERYCAP, &about) == 0;
    close(device);

    // With V4L2_CAP_DEVICE_CAPS set, `capabilities` covers the whole device and `device_caps` this
    // node alone. Going by the former, a webcam's metadata node would pass for a camera.
    const auto abilities = about.capabilities & V4L2_CAP_DEVICE_CAPS ? about.device_caps : about.capabilities;
    if (!answered || !(abilities & V4L2_CAP_VIDEO_CAPTURE))
        return std::nullopt;
    return std::string(std::begin(about.card), std::ranges::find(about.card, 0));
}

/// Names the socket rather than the node, whose number depends on the order of plugging in.
std::string alternativeName(udev_device* device)
{
    // ID_PATH "pci-0000:00:14.0-usb-0:1:1.0" and index "0" give
    // "@device_pci-0000_00_14.0-usb-0_1_1.0-0". The index tells apart the nodes of one socket.
    // Without either value the kernel's name has to do, as in "@device_video0".
    const char* socket = udev_device_get_property_value(device, "ID_PATH");
    const char* index = udev_device_get_sysattr_value(device, "index");
    std::string name = "@device_";
    name += socket && index ? std::string(socket) + '-' + index : udev_device_get_sysname(device);
    std::ranges::replace(name, ':', '_');
    return name;
}

std::vector<CameraInfo> listVideo4LinuxCameras()
{
    const Handle<udev, udev_unref> context(udev_new());
    const Handle<udev_enumerate, udev_enumerate_unref> search(udev_enumerate_new(context.get()));
    if (!search)
        return {};
    udev_enumerate_add_match_subsystem(search.get(), "video4linux");
    udev_enumerate_scan_devices(search.get());

    std::vector<CameraInfo> cameras;
    for (auto* entry = udev_enumerate_get_list_entry(search.get()); entry;
         entry = udev_list_entry_get_next(entry)) {
        const Handle<udev_device, udev_device_unref> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        // The device may have gone since the scan; it is then left out, like one whose node can't
        // be opened.
        const char* node = device ? udev_device_get_devnode(device.get()) : nullptr;
        if (const auto model = node ? cameraModel(node) : std::nullopt)
            cameras.push_back({*model, alternativeName(device.get()), node});
    }
    return cameras;
}

} // namespace

std::vector<CameraInfo> listCameras()
{
    std::vector<CameraInfo> cameras = listVideo4LinuxCameras();
    if (!virtualCameraSource().empty())
        cameras.push_back({"virtual", "@device_virtual", {}});
    return cameras;
}
