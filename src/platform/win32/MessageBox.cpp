/*
 * Shows a warning box and blocks until it is closed or the GUI thread stalls. On the GUI thread
 * the box runs its own event loop. From another thread the box is queued there, and the caller
 * waits on two events: one set on closing, one set repeatedly by a timer. Without a QApplication
 * the text is only logged.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/Events.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <array>

namespace {

constexpr int kHeartbeatMs = 100;
// Ten heartbeats long, so a few late ones do not end the wait.
constexpr DWORD kPatienceMs = 1000;

QMessageBox* makeBox(const QString& title, const QString& text)
{
    auto* const box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing it must not end a host that has no other window open just then.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    return box;
}

/// The events may have been closed by now, or be closed later, by a caller that has stopped waiting.
void showFor(HANDLE closed, HANDLE heartbeat, const QString& title, const QString& text)
{
    SetEvent(heartbeat);
    QMessageBox* const box = makeBox(title, text);
    auto* const timer = new QTimer(box);
    QObject::connect(timer, &QTimer::timeout, [heartbeat] { SetEvent(heartbeat); });
    QObject::connect(box, &QDialog::finished, [closed] { SetEvent(closed); });
    timer->start(kHeartbeatMs);
    box->show();
}

} // namespace

int MessageBoxW(HWND, LPCWSTR wideText, LPCWSTR wideTitle, UINT)
{
    const QString text = QString::fromWCharArray(wideText);
    const QString title = QString::fromWCharArray(wideTitle);
    qWarning().noquote() << title << text;

    auto* const application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return IDOK;
    if (QThread::currentThread() == application->thread()) {
        makeBox(title, text)->exec();
        return IDOK;
    }

    const EventHandle closed = makeEvent();
    const EventHandle heartbeat = makeEvent();
    // Closing comes first because the lowest signalled index is returned: it wins over a pending
    // heartbeat, whose index 1 means wait on.
    const std::array events{closed.get(), heartbeat.get()};
    // Copies the raw handles, not their owners, as it may run after this function has returned.
    QMetaObject::invokeMethod(
        application, [=] { showFor(events[0], events[1], title, text); }, Qt::QueuedConnection);
    while (WaitForMultipleObjects(events.size(), events.data(), FALSE, kPatienceMs) == WAIT_OBJECT_0 + 1) {
    }
    return IDOK;
}
