/*
 * Takes players through a few calls with playout running, then checks both the wording and the
 * spacing of the log.
 */
#include "support/VoiceTest.h"

#include "support/HostSettings.h"
#include "support/LogCapture.h"

#include <QRegularExpression>

namespace {

using EngineLog = VoiceTest;

/// A value after two blanks is a text that ends in a blank, streamed with Qt's own blank after it.
const QRegularExpression kDoubledBlank(R"(\S {2,}(-?\d|"|true\b|false\b|0x))");

TEST_F(EngineLog, HasOneBlankBeforeEachValueAndNoQuotes)
{
    const LogCapture log;
    // Set before playout starts, since the first expected line reports the value as it is read.
    setHostSetting("ZAVCamera/AEC_ENABLED", "1");
    manager().startPlayerAudio();
    {
        const auto microphone = open(AUDIO_MICPHONE);
        microphone->set_mic_volume(1.3F);
        float volume = 0;
        microphone->get_mic_volume(&volume);
        const auto pcm = create(AUDIO_PCM);
        pcm->setUserName("Teacher");
        // The arguments are channels, sample size and rate; the log names them the other way
        // round.
        pcm->set_audio_player_parameter(1, 16, 48000);
        pcm->set_volume_multiplier(2);
    }
    manager().stopPlayerAudio();

    for (const char* line : {
             "AEC_ENABLED from INI file: true",
             "_selfCaptureFlag: true",
             "start audio type is 0",
             "classRoomID is 77",
             "DESKTOP_AUDIO_HIGH_QUALITY from INI file: 1",
             "get micphone volume is 1.3",
             "set_mic_volume, sys: 1, soft: 10",
             "setUserName()= Teacher",
             "set_audio_player_parameter sample rate : 48000 sample size 16 channels 1",
             "set multipler is 2 real coefficient is 3.16",
         })
        EXPECT_TRUE(log.contains(line)) << line;
    // Covers every captured line, not just those listed above.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(kDoubledBlank)) << line.toStdString();
}

} // namespace
