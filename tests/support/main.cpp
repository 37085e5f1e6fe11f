/*
 * Runs the tests under a Qt application, turning Qt messages that `isQtMisuse` recognises into
 * test failures.
 */
#include "support/LogCapture.h"
#include "support/Sandbox.h"

#include <QApplication>

#include <gmock/gmock.h>

#include <cstdio>

namespace {

void logAndFailOnMisuse(QtMsgType, const QMessageLogContext&, const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    if (isQtMisuse(line))
        ADD_FAILURE() << qPrintable(line);
}

} // namespace

int main(int argc, char** argv)
{
    leaveTheDesktopAlone();
    testing::InitGoogleMock(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Installed before the application exists, so that messages from its construction are checked
    // too.
    qInstallMessageHandler(logAndFailOnMisuse);

    const QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
