/*
 * Turns mute and volume through open players and reads the outcome back from the sound server with
 * pactl, so a player's own answer is not enough to pass. Each test runs once with CA_ENABLED at
 * "0" and once at "1", written by the fixture's constructor before a player is opened. The tests
 * cover restarts of playout, two microphones open at once, and a desktop sound player that must
 * not touch the microphone.
 */
#include "support/VoiceTest.h"

#include "support/HostSettings.h"
#include "support/Wait.h"

namespace {

/// The hardware controls of open players, as the sound server shows them.
class MicControls : public VoiceTest, public testing::WithParamInterface<const char*> {
protected:
    MicControls()
    {
        setHostSetting("ZAVCamera/CA_ENABLED", GetParam());
        setHostSetting("ZAVCamera/USE_CS", "0");
    }

    bool isMuted(const QString& source) const
    {
        return server.pactl({"get-source-mute", source}).contains("yes");
    }

    /// Whether the player's mute reaches `source`, both ways.
    testing::AssertionResult mutes(AudioPlayer& player, const QString& source) const
    {
        // Going both ways catches a source that never changes, as it can match only one of the
        // two. Ending with false leaves the source unmuted, which later checks rely on.
        for (const bool mute : {true, false}) {
            if (const int result = player.set_mic_mute(mute); result != 0)
                return testing::AssertionFailure() << "set_mic_mute(" << mute << ") answered " << result;
            if (isMuted(source) != mute)
                return testing::AssertionFailure() << source.toStdString() << " did not follow " << mute;
        }
        return testing::AssertionSuccess();
    }

    QString volumeOf(const QString& source) const { return server.pactl({"get-source-volume", source}); }

    /// A second microphone, which hears the same room.
    QString plugSecondMicrophone() const
    {
        server.pactl({"load-module", "module-remap-source", "master=room.monitor", "source_name=mic2",
                      "source_properties=device.description=Second"});
        QString id;
        // The new source is looked up by its description, and the wait allows for the device list
        // lagging behind the server. On a timeout the test is marked as failed, but the caller
        // still gets an empty id.
        EXPECT_TRUE(waitUntil([&] {
            std::vector<_ZavAudioInDevInfo> devices;
            manager().listAudioInDevices(devices);
            const auto found = std::ranges::find(devices, "Second", &_ZavAudioInDevInfo::name);
            id = found != devices.end() ? found->id : QString();
            return !id.isEmpty();
        }));
        return id;
    }
};

INSTANTIATE_TEST_SUITE_P(CoreAudio, MicControls, testing::Values("0", "1"));

TEST_P(MicControls, StayThroughRestartsOfPlayout)
{
    manager().startPlayerAudio();
    const auto microphone = open(AUDIO_MICPHONE);
    EXPECT_TRUE(mutes(*microphone, "mic"));

    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        manager().stopPlayerAudio();
        EXPECT_TRUE(mutes(*microphone, "mic"));
        EXPECT_EQ(microphone->set_mic_volume(0.4F), 0);
        // The leading space keeps 140% from passing as 40%. The volume alternates between 40 and
        // 60, so each call has to make a real change.
        EXPECT_TRUE(volumeOf("mic").contains(" 40%")) << volumeOf("mic").toStdString();

        manager().startPlayerAudio();
        EXPECT_TRUE(mutes(*microphone, "mic"));
        EXPECT_EQ(microphone->set_mic_volume(0.6F), 0);
        EXPECT_TRUE(volumeOf("mic").contains(" 60%")) << volumeOf("mic").toStdString();
    }
}

TEST_P(MicControls, OfTwoMicrophonesEachHasItsOwn)
{
    manager().startPlayerAudio();
    const QString secondId = plugSecondMicrophone();
    auto first = open(AUDIO_MICPHONE);
    auto second = create(AUDIO_MICPHONE);
    ASSERT_EQ(second->open_audio(secondId), 0);
    // The controls may not answer as soon as open_audio returns 0, so unmuting is tried until it
    // succeeds. This also leaves mic2 unmuted for the checks that follow.
    ASSERT_TRUE(waitUntil([&] { return second->set_mic_mute(false) == 0; }));

    EXPECT_EQ(first->set_mic_mute(true), 0);
    EXPECT_TRUE(isMuted("mic"));
    EXPECT_FALSE(isMuted("mic2"));
    EXPECT_EQ(first->set_mic_mute(false), 0);
    EXPECT_TRUE(mutes(*second, "mic2"));
    EXPECT_EQ(second->set_mic_mute(true), 0);
    EXPECT_FALSE(isMuted("mic"));

    EXPECT_EQ(first->set_mic_volume(0.3F), 0);
    EXPECT_EQ(second->set_mic_volume(0.8F), 0);
    EXPECT_TRUE(volumeOf("mic").contains(" 30%")) << volumeOf("mic").toStdString();
    EXPECT_TRUE(volumeOf("mic2").contains(" 80%")) << volumeOf("mic2").toStdString();
    float volume = 0;
    EXPECT_EQ(first->set_mic_volume(0), 0); // Drops the cached volume, so that the device is asked.
    server.pactl({"set-source-volume", "mic", "20%"});
    EXPECT_EQ(first->get_mic_volume(&volume), 0);
    EXPECT_NEAR(volume, 0.2, 0.01);

    // Closing one player must not take away the controls of the other.
    first.reset();
    EXPECT_TRUE(mutes(*second, "mic2"));
    EXPECT_EQ(second->set_mic_volume(0.5F), 0);
    EXPECT_TRUE(volumeOf("mic2").contains(" 50%")) << volumeOf("mic2").toStdString();
}

TEST_P(MicControls, OfDesktopSoundLeaveTheMicrophoneAlone)
{
    manager().startPlayerAudio();
    // A marker that differs from the 20% set through the desktop player below, so a volume that
    // reached the microphone would show at the end.
    server.pactl({"set-source-volume", "mic", "70%"});
    const auto desktop = open(AUDIO_DESKTOP);

    bool available = false;
    EXPECT_EQ(desktop->mic_volume_is_available(&available), 0);
    EXPECT_TRUE(available) << "its own volume";
    // Preset to the opposite of the expected answer, so a call that returns 0 without writing its
    // result fails.
    available = true;
    EXPECT_EQ(desktop->mic_mute_is_available(&available), 0);
    EXPECT_FALSE(available);
    available = true;
    EXPECT_EQ(desktop->mic_boost_is_available(&available), 0);
    EXPECT_FALSE(available);

    float volume = 0;
    bool on = false;
    EXPECT_EQ(desktop->set_mic_volume(0.2F), 0);
    EXPECT_EQ(desktop->get_mic_volume(&volume), 0);
    EXPECT_FLOAT_EQ(volume, 0.2F);
    EXPECT_EQ(desktop->set_mic_mute(true), -1);
    EXPECT_EQ(desktop->get_mic_mute(&on), -1);
    EXPECT_EQ(desktop->set_mic_boost(true), -1);
    EXPECT_EQ(desktop->get_mic_boost(&on), -1);

    EXPECT_TRUE(volumeOf("mic").contains(" 70%")) << volumeOf("mic").toStdString();
    EXPECT_FALSE(isMuted("mic"));
}

} // namespace
