/*
 * Keeps a udev monitor for video devices: the caller waits on its descriptor, then drains it. When
 * the monitor can't be set up, it is dropped, and no change is ever reported.
 */
#include "platform/capture/CameraWatch.h"

#include "platform/Handle.h"

#include <string_view>

#include <libudev.h>

CameraWatch::CameraWatch()
    : m_context(udev_new(), udev_unref)
    // The "udev" events come after the kernel's, when the device's node is ready to be opened.
    , m_monitor(udev_monitor_new_from_netlink(m_context.get(), "udev"), udev_monitor_unref)
{
    // The filter comes before receiving starts, so that events of other subsystems don't get into
    // the queue.
    if (m_monitor &&
        (udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), "video4linux", nullptr) < 0 ||
         udev_monitor_enable_receiving(m_monitor.get()) < 0))
        m_monitor.reset();
}

int CameraWatch::descriptor() const
{
    return m_monitor ? udev_monitor_get_fd(m_monitor.get()) : -1;
}

bool CameraWatch::takeChanges()
{
    using Device = Handle<udev_device, udev_device_unref>;

    bool changed = false;
    // Goes on after the first match until nothing is left, or the descriptor would stay readable
    // for old news.
    while (const Device device{m_monitor ? udev_monitor_receive_device(m_monitor.get()) : nullptr}) {
        const char* const text = udev_device_get_action(device.get());
        const std::string_view action = text ? text : "";
        changed = changed || action == "add" || action == "remove";
    }
    return changed;
}
