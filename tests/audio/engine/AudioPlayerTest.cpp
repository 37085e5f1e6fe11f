/*
 * Walks the factory through the known types and one value beyond each end, and checks how players
 * are deleted.
 */
#include "AudioPlayer.h"

#include <QPointer>

#include <gmock/gmock.h>

TEST(AudioPlayer, TheFactoryMakesEachKnownTypeAndDeleteLaterDeletesAtOnce)
{
    for (int type = -1; type <= AUDIO_NONE + 1; ++type) {
        const QPointer<AudioPlayer> player = CreateAudioPlayer(static_cast<AudioPlayerType>(type));
        ASSERT_EQ(!player.isNull(), type >= 0 && type < AUDIO_NONE) << type;
        if (player) {
            EXPECT_EQ(player->get_player_type(), type);
            // Called by name, as through a base pointer. No events run before the check, so a
            // deferred deletion would leave the QPointer set.
            QMetaObject::invokeMethod(player, "deleteLater");
            EXPECT_TRUE(player.isNull()) << type;
        }
    }
    EXPECT_EQ(DeleleAudioPlayer(nullptr), 0);
}
