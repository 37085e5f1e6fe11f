/*
 * Turns readable events on the camera watch's descriptor into camerasChanged(), provided
 * takeChanges() confirms a change; without a valid descriptor no notifier is made.
 */
#include "audio/engine/AVDevMonitor.h"

AVDevMonitor::AVDevMonitor(QObject* parent)
    : QObject(parent)
{
}

void AVDevMonitor::watch()
{
    if (m_cameras.descriptor() < 0) {
        qWarning("fail to register video notification");
        return;
    }
    // Made here and not in the constructor, because a socket notifier works through the event loop
    // of its own thread.
    m_notifier.emplace(m_cameras.descriptor(), QSocketNotifier::Read);
    connect(&*m_notifier, &QSocketNotifier::activated, this, [this] {
        if (m_cameras.takeChanges())
            emit camerasChanged();
    });
}
