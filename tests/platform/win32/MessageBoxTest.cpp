/*
 * Checks that a message box and a waiting GUI thread cannot block each other. A call from another
 * thread returns IDOK although the box is still to be closed, while a call in the GUI thread
 * blocks until then.
 */
#include "platform/win32/MessageBox.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gmock/gmock.h>

#include <future>

namespace {

std::future<int> alertFromAnotherThread()
{
    return std::async(std::launch::async, MessageBoxW, nullptr, L"no sound", L"alert!", MB_OK);
}

QMessageBox* shownBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

} // namespace

TEST(MessageBox, IsLoggedAndShownEvenIfTheGuiThreadWasWaitingForTheCaller)
{
    const LogCapture log;
    // get() blocks the GUI thread, so the box can appear only after the call has already returned.
    EXPECT_EQ(alertFromAnotherThread().get(), IDOK);
    EXPECT_TRUE(log.contains("alert! no sound"));

    ASSERT_TRUE(waitUntil(shownBox));
    EXPECT_EQ(shownBox()->text(), "no sound");
    delete shownBox();
}

TEST(MessageBox, LetsTheCallerGoWhenTheGuiThreadStartsToWaitForIt)
{
    auto caller = alertFromAnotherThread();
    ASSERT_TRUE(waitUntil(shownBox));
    EXPECT_EQ(caller.get(), IDOK);
    delete shownBox();
}

TEST(MessageBox, HoldsTheGuiThreadUntilItIsClosed)
{
    bool wasShown = false;
    // Queued before the blocking call, since it can fire only in the event loop that the box runs.
    QTimer::singleShot(0, [&] { wasShown = shownBox() && shownBox()->close(); });
    EXPECT_EQ(MessageBoxW(nullptr, L"no sound", L"alert!", MB_OK), IDOK);
    EXPECT_TRUE(wasShown);
}
