/*
 * Sets the host's answers with setHostSetting and checks how they are read as a switch or as an
 * integer.
 */
#include "core/Settings.h"
#include "core/MediaProtocolCallbacks.h"

#include "support/HostSettings.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

TEST(Settings, ASwitchIsOnOnlyForTrueOrOne)
{
    // No answer has been set yet, and the switch is off.
    EXPECT_FALSE(MediaProtocolCallbacks::getConfigBool("switch"));
    for (const char* answer : {"true", "TrUe", "1"}) {
        setHostSetting("switch", answer);
        EXPECT_TRUE(MediaProtocolCallbacks::getConfigBool("switch")) << answer;
    }
    for (const char* answer : {"", "0", "yes", "10", " true", "true "}) {
        setHostSetting("switch", answer);
        EXPECT_FALSE(MediaProtocolCallbacks::getConfigBool("switch")) << answer;
    }
}

TEST(Settings, AnIntegerKeepsItsDefaultUnlessTheAnswerIsANumberInRange)
{
    constexpr int kDefault = 7;
    // Leading blanks and trailing text are accepted, as in " -12 apples", while 2147483648 is one
    // beyond INT_MAX and gives the default. An empty answer gives the default too, but does not
    // count as bad.
    const struct {
        const char* answer;
        int value;
        bool isBad;
    } cases[] = {
        {"0", 0, false},
        {" -12 apples", -12, false},
        {"2147483647", INT_MAX, false},
        {"", kDefault, false},
        {"on", kDefault, true},
        {"2147483648", kDefault, true},
        {"-", kDefault, true},
        {"99999999999999999999", kDefault, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.answer);
        const LogCapture log;
        setHostSetting("ZAVCamera/LEVEL", each.answer);
        EXPECT_EQ(Settings::integerOrDefault("ZAVCamera/LEVEL", kDefault), each.value);
        EXPECT_EQ(log.contains("ZAVCamera/LEVEL"), each.isBad);
        // This line names LEVEL without its prefix, so it does not satisfy the check above, which
        // looks for the full key.
        EXPECT_EQ(log.contains("can not get LEVEL value, default is 7"), each.value == kDefault);
    }
}
