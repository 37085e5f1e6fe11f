#pragma once

#include <memory>

struct udev;
struct udev_monitor;

/// Hears of cameras that are plugged in or out. Belongs to one thread at a time.
class CameraWatch {
public:
    CameraWatch();

    /// Becomes readable when there is news. Negative when the system can't be watched.
    int descriptor() const;

    /// Reads all the news without waiting, and says whether a camera came or went.
    bool takeChanges();

private:
    std::unique_ptr<udev, udev* (*)(udev*)> m_context;
    std::unique_ptr<udev_monitor, udev_monitor* (*)(udev_monitor*)> m_monitor;
};
