#pragma once

#include <QObject>
#include <QThread>

/// Deletes a Qt object on the thread that it belongs to: at once when called there, and otherwise when that
/// thread's event loop comes to it. For what a sending player owns and may have to let go of on its
/// capture thread, where a host's slot for the player's signals can run.
struct DeleteOnItsThread {
    void operator()(QObject* object) const
    {
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    }
};
