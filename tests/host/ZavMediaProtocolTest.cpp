/*
 * Checks the boundary between a host program and the media code in both directions. Outward, the
 * host installs plain functions through static setters, and they are called through objects in
 * MediaProtocolCallbacks; inward, it feeds slices that must reach a subscriber only when media
 * kind, classroom and user all match. The callback objects are shared by the whole process, so the
 * first test sets each one back to null before it moves on.
 */
#include "ZavMediaProtocol.h"

#include "core/MediaProtocolCallbacks.h"
#include "core/SliceSubscription.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

namespace callbacks = MediaProtocolCallbacks;

TEST(ZavMediaProtocol, EachSetterReachesItsOwnCallbackAndNullUnsetsIt)
{
    // Each row pairs a setter with the one object it must fill. A setter wired to a neighbour's
    // object would leave its own unset, and the call would give -1 instead of 40 + 2 = 42.
    const std::pair<void (*)(ZavMediaProtocol::SendCallback), const callbacks::Send*> senders[] = {
        {ZavMediaProtocol::setSendWebcamVideoCallback, &callbacks::sendWebcamVideo},
        {ZavMediaProtocol::setSendScreenVideoCallback, &callbacks::sendScreenVideo},
        {ZavMediaProtocol::setSendWebcamAudioCallback, &callbacks::sendWebcamAudio},
        {ZavMediaProtocol::setSendScreenAudioCallback, &callbacks::sendScreenAudio},
    };
    for (const auto& [set, send] : senders) {
        set([](int id, const char*, unsigned length) { return id + static_cast<int>(length); });
        EXPECT_EQ((*send)(40, "ab", 2), 42);
        set(nullptr);
        EXPECT_EQ((*send)(40, "ab", 2), -1);
    }

    const std::pair<void (*)(ZavMediaProtocol::RetransCallback), const callbacks::Retrans*> askers[] = {
        {ZavMediaProtocol::setRetransWebcamVideoCallback, &callbacks::retransWebcamVideo},
        {ZavMediaProtocol::setRetransScreenVideoCallback, &callbacks::retransScreenVideo},
        {ZavMediaProtocol::setRetransWebcamAudioCallback, &callbacks::retransWebcamAudio},
        {ZavMediaProtocol::setRetransScreenAudioCallback, &callbacks::retransScreenAudio},
    };
    std::vector<unsigned> ids;
    for (const auto& [set, ask] : askers) {
        set([](uint64_t, uint64_t, std::vector<unsigned>&) { return false; });
        EXPECT_FALSE((*ask)(1, 2, ids));
        set(nullptr);
        // With no callback the answer is true, the opposite of what the lambda gave, so the two
        // states cannot be mistaken for each other.
        EXPECT_TRUE((*ask)(1, 2, ids));
    }

    EXPECT_EQ(callbacks::getConfig("any"), "");
    EXPECT_EQ(callbacks::getDelay(), -1);
    EXPECT_TRUE(callbacks::isTransByUDP());
}

TEST(ZavMediaProtocol, AFedSliceReachesOnlyItsOwnSubscriberAndBadOnesNobody)
{
    // Cut to 32 bits this would be 2, the user of slice 4 below, which must not arrive.
    constexpr uint64_t kUser = (1ULL << 40) + 2;
    const LogCapture log;
    QObject receiver;
    std::vector<std::string> received;
    const SliceSubscription subscription(
        &ZavMediaManager::webcamVideoDataGot, 1, kUser, receiver, [&](uint msgid, const upload_data& slice) {
            received.push_back(std::to_string(msgid) + std::string(slice.data(), slice.size()));
        });

    // Slices 1 to 3 are malformed: no length, a length one above the largest int, and no data.
    // Slices 4 to 6 are well formed but differ in user, classroom or media kind.
    ZavMediaProtocol::feedWebcamVideo(1, kUser, 1, "a", 0);
    ZavMediaProtocol::feedWebcamVideo(1, kUser, 2, "b", 0x80000000);
    ZavMediaProtocol::feedWebcamVideo(1, kUser, 3, nullptr, 1);
    ZavMediaProtocol::feedWebcamVideo(1, 2, 4, "d", 1);
    ZavMediaProtocol::feedWebcamVideo(2, kUser, 5, "e", 1);
    ZavMediaProtocol::feedScreenVideo(1, kUser, 6, "f", 1);
    std::string reused = "g";
    ZavMediaProtocol::feedWebcamVideo(1, kUser, 7, reused.data(), 1);
    // The caller may reuse its buffer as soon as the feed returns: a slice delivered later from
    // the same memory would read "7x".
    reused[0] = 'x';

    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_THAT(received, testing::ElementsAre("7g"));
    // A peer's bad slices may come by the thousand: the line of a second stands for all of them.
    EXPECT_EQ(log.count("[ZavMediaManager::handleReceivedWebcamVideo]"), 1);
    EXPECT_TRUE(log.contains("invalid length of data: 0"));
}
