#pragma once

#include "platform/capture/CameraWatch.h"

#include <QObject>
#include <QSocketNotifier>

#include <optional>

/// Tells when a camera comes or goes. May be made on any thread, and then moved to the one that watches.
class AVDevMonitor : public QObject {
    Q_OBJECT

public:
    explicit AVDevMonitor(QObject* parent);

public slots:
    /// Begins to watch, through the event loop of this object's thread.
    void watch();

signals:
    void camerasChanged();

private:
    CameraWatch m_cameras;
    std::optional<QSocketNotifier> m_notifier;
};
