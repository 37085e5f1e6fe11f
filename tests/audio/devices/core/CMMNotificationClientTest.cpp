/*
 * Checks two counters, one for changes of the default speaker and one for devices that come or go,
 * first on a scripted system and then on a real server that dies and returns. The counters run on
 * through a test, so each expected pair includes what happened before it.
 */
#include "audio/devices/core/CMMNotificationClient.h"

#include "support/Sandbox.h"
#include "support/ScriptedSoundSystem.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

TEST(CMMNotificationClient, CountsNewDefaultSpeakersAndEveryPlugging)
{
    ScriptedSoundSystem system;
    // Held by pointer so that it can be destroyed while `system` lives on and still sends events.
    auto client = std::make_unique<CMMNotificationClient>();
    const auto counts = [&] { return std::pair(client->getOutChangeCount(), client->getInChangeCount()); };
    EXPECT_EQ(counts(), std::pair(0, 0));

    system.plug(SoundFlow::Render, "headset");
    system.plug(SoundFlow::Capture, "boom");
    EXPECT_EQ(counts(), std::pair(0, 2));
    system.setDefault(SoundFlow::Capture, "boom");
    EXPECT_EQ(counts(), std::pair(0, 2));
    system.setDefault(SoundFlow::Render, "headset");
    EXPECT_EQ(counts(), std::pair(1, 2)) << "three roles change, and one of them counts";
    // The headset is the default by now, so losing the speaker adds only a plugging (3). Losing
    // the headset adds another (4) and takes the default away (2).
    system.unplug("speaker");
    system.unplug("headset");
    EXPECT_EQ(counts(), std::pair(2, 4)) << "having no speaker left is a change of the default too";

    // The sanitizer objects if this reaches a client that is gone.
    client.reset();
    system.unplug("boom");
}

TEST(CMMNotificationClient, FollowsARealServerThroughItsDeathAndReturn)
{
    SoundServer server;
    const CMMNotificationClient client;

    server.pactl({"set-default-sink", "room"});
    EXPECT_TRUE(waitUntil([&] { return client.getOutChangeCount() == 1; }));
    EXPECT_EQ(client.getInChangeCount(), 0);
    server.unplugMicrophone();
    EXPECT_TRUE(waitUntil([&] { return client.getInChangeCount() == 1; }));
    EXPECT_EQ(client.getOutChangeCount(), 1);

    server.kill();
    // The plugging count goes from 1 to 3 with the microphone already gone, and the return adds
    // three more.
    EXPECT_TRUE(waitUntil([&] { return client.getOutChangeCount() == 2 && client.getInChangeCount() == 3; }));
    server.start();
    EXPECT_TRUE(waitUntil([&] { return client.getOutChangeCount() == 3 && client.getInChangeCount() == 6; }));
}
