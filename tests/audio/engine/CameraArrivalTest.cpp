/*
 * Plays a camera being plugged and unplugged on a mock device tree and counts the manager's
 * signals. Each step waits for its own count before the next event is sent, so a lost signal shows
 * at the step where it happened.
 */
#include "ZavExternalMediaManager.h"
#include "platform/Handle.h"
#include "support/Sandbox.h"
#include "support/Wait.h"

#include <QThread>

#include <gmock/gmock.h>

#include <thread>

#undef signals // GLib has a field of that name.
#include <umockdev.h>

TEST(CameraArrival, IsSignalledOnTheGuiThreadThroughRestartsOfPlayoutUntilTheResourcesAreCleaned)
{
    const SoundServer server;
    using Text = Handle<gchar, g_free>;
    const Handle<UMockdevTestbed, g_object_unref> machine(umockdev_testbed_new());
    const auto send = [&](const Text& device, const char* action) {
        umockdev_testbed_uevent(machine.get(), device.get(), action);
    };
    const Text camera(
        umockdev_testbed_add_device(machine.get(), "video4linux", "video0", nullptr, nullptr, nullptr));
    const Text disk(umockdev_testbed_add_device(machine.get(), "block", "sda", nullptr, nullptr, nullptr));

    ZavExternalMediaManager* manager = nullptr;
    // The manager is first made on a thread that ends at once. Its signals must still arrive on
    // the GUI thread, not on the one that happened to ask first.
    std::thread([&] { manager = ZavExternalMediaManager::instance(); }).join();
    int changes = 0;
    // Without a context object the lambda runs on whichever thread emits, which is what lets it
    // check that thread. The plain counter relies on the same.
    QObject::connect(manager, &ZavExternalMediaManager::VideoInputChangedSig,
                     [&, gui = QThread::currentThread()] {
                         EXPECT_EQ(QThread::currentThread(), gui);
                         ++changes;
                     });

    // Neither another kind of device nor a mere change of a camera counts as an arrival or a
    // removal.
    send(disk, "add");
    send(camera, "change");
    runEventsFor(100ms);
    EXPECT_EQ(changes, 0);

    send(camera, "remove");
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));
    send(camera, "add");
    EXPECT_TRUE(waitUntil([&] { return changes == 2; }));

    for (int restart = 0; restart < 2; ++restart) {
        manager->startPlayerAudio();
        manager->stopPlayerAudio();
    }
    // One more signal is due after two restarts. Were the watch set up again each time, the count
    // would pass 3, and the last check would see it.
    send(camera, "remove");
    EXPECT_TRUE(waitUntil([&] { return changes == 3; }));

    manager->cleanResource();
    send(camera, "remove");
    runEventsFor(100ms);
    EXPECT_EQ(changes, 3);
}
