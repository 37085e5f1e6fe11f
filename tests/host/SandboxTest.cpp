#include "support/Sandbox.h"
#include "support/Sound.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

TEST(Sandbox, TheMicrophoneHearsTheRoomAndNotTheSpeaker)
{
    const SoundServer sound;
    const SoundProbe microphone("mic", 16000);
    const SoundPlayback room("room", tone(500, 48000, 1), 48000);
    const SoundPlayback speaker("speaker", tone(1500, 48000, 1), 48000);
    ASSERT_TRUE(waitUntil([&] { return room.hasEnded() && speaker.hasEnded(); }));

    const Samples heard = microphone.heard();
    EXPECT_GT(amplitudeAt(trimSilence(heard), 500, 16000), 5000);
    EXPECT_LT(amplitudeAt(trimSilence(heard), 1500, 16000), 100);
}

TEST(Sandbox, TheDisplayCanBeGrabbedAndPushed)
{
    const DisplayServer display;
    const RtmpServer rtmp;
    outputOf("ffmpeg", {"-f", "x11grab", "-i", qgetenv("DISPLAY"), "-frames", "3", "-c", "libx264", "-f",
                        "flv", rtmp.pushUrl("lesson")});

    EXPECT_TRUE(waitUntil(
        [&] { return runProgram("ffprobe", {rtmp.recording("lesson")}).errors.contains("1280x720"); }));
}
