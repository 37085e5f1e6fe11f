#include "audio/engine/base/UnheardSound.h"

#include <gmock/gmock.h>

namespace {

TEST(UnheardSound, GivesUpWhatFallsDueAfterWhatWasHandedAndPastTheGraceAndNoFaster)
{
    UnheardSound sound;
    sound.handedUntil(1000);
    // What the output was handed plays until 1000; nothing is due before.
    EXPECT_EQ(sound.chunksDue(990), 0);
    // Past a grace that ends at 1200, only what falls due after it.
    EXPECT_EQ(sound.chunksDue(1150, 1200), 0);
    EXPECT_EQ(sound.chunksDue(1255, 1200), 5);
    EXPECT_EQ(sound.chunksDue(1260, 1200), 1);
    EXPECT_EQ(sound.chunksDue(1260), 0);
    // At the pace at which it falls due, and whole chunks only, the rest carried over.
    EXPECT_EQ(sound.chunksDue(1275), 1);
    EXPECT_EQ(sound.chunksDue(1280), 1);

    // With no grace, from the end of what was handed; after a long stall, no more than the queues hold.
    sound.handedUntil(2000);
    EXPECT_EQ(sound.chunksDue(2100), 10);
    sound.handedUntil(0);
    EXPECT_EQ(sound.chunksDue(100'000), 3000);
}

TEST(UnheardSound, MakesUpForAnOutputThatStartsLateAfterItBeganAgain)
{
    UnheardSound sound;
    EXPECT_EQ(sound.chunksBehind(16, 0), 0) << "before it began again";

    // Handed its first sound at 1000, it takes nothing for 50 ms and then keeps pace. A chunk behind may be
    // no more than a late report.
    sound.beganAgain(1000, 0);
    EXPECT_EQ(sound.chunksBehind(0, 1010), 0);
    EXPECT_EQ(sound.chunksBehind(0, 1030), 2);
    EXPECT_EQ(sound.chunksBehind(0, 1050), 2);
    EXPECT_EQ(sound.chunksBehind(1, 1060), 0);
    EXPECT_EQ(sound.chunksBehind(4, 1100), 0);
    // An output that gets ahead is not held back.
    EXPECT_EQ(sound.chunksBehind(5, 1110), 0);
    // Only for a while after it began again.
    EXPECT_EQ(sound.chunksBehind(0, 3000), 0);
    EXPECT_EQ(sound.chunksBehind(0, 3100), 0);
}

} // namespace
