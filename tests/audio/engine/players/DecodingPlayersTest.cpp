/*
 * Has ffmpeg encode a tone into many formats and plays the results through the players that
 * CreateAudioPlayer() makes, from a file or from memory. start() replaces the player, and
 * playToEnd() pulls chunks from the mixer until the player signals its finish. The tests then
 * judge the sound by length, level and pitch, since lossy formats do not give back exact samples.
 */
#include "../mix/Mixing.h"
#include "audio/engine/base/BasicAudioPlayer.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>

using namespace testing;

namespace {

struct DecodingPlayers : Test {
    /// A tone of 1000 Hz with an amplitude of 4096 in each channel.
    QString encode(const QString& name, double seconds, const QStringList& options = {}) const
    {
        // pan copies the one channel of the sine to both sides.
        const QString source = QString("sine=1000:r=48000:d=%1,pan=stereo|c0=c0|c1=c0").arg(seconds);
        // The options stand before the output name because ffmpeg applies them to the file that
        // follows. The ending of the name picks the container.
        outputOf("ffmpeg", QStringList{"-f", "lavfi", "-i", source} + options << directory.filePath(name));
        return directory.filePath(name);
    }

    void start(AudioPlayerType type, const QString& path, float volume = 1)
    {
        // The old player goes first, so that no finish of its own is counted for the new one.
        player.reset();
        finishes = 0;
        if (type == AUDIO_FILE)
            player.reset(CreateAudioPlayer(type, path, volume));
        else
            player.reset(CreateAudioPlayer(type, {}, volume, bytes.data(), bytes.size()));
        QObject::connect(player.get(), &AudioPlayer::playFileFinished, [this] { ++finishes; });
    }

    /// What is played up to the first finish, without the chunks in which the decoder fell behind.
    Samples playToEnd()
    {
        Samples played;
        EXPECT_TRUE(waitUntil([&] {
            for (int i = 0; i < 10; ++i) {
                // A chunk of nothing but zeros is dropped, so a slow decoder does not lengthen the
                // result. This suits a steady tone; pauses within a sound would be lost as well.
                if (const Samples chunk = mixChunks(1); rms(chunk) > 0)
                    played.insert(played.end(), chunk.begin(), chunk.end());
            }
            return finishes > 0;
        }));
        return played;
    }

    QTemporaryDir directory;
    QByteArray bytes; ///< What a memory player is given.
    // Declared after the bytes and the directory, so it is destroyed before the buffer and the
    // files it may be reading.
    AudioPlayerPtr<> player;
    int finishes = 0;
};

} // namespace

TEST_F(DecodingPlayers, PlayEachFormatWholeFromAFileAndFromMemory)
{
    // The FLAC cases have very long frames: 65535 samples are 8.2 s at 8000 Hz, nearly the whole
    // file, and 0.34 s at 192000 Hz.
    const struct {
        QString name;
        int ms;
        QStringList options;
    } cases[] = {
        {"odd rate.wav", 1500, {"-ar", "22050"}},
        {"short.wav", 20, {"-ac", "1"}},
        {"\u00e4.mp3", 1500, {"-ar", "44100"}},
        {"a.opus", 1500, {}},
        {"index at its end.m4a", 1500, {}},
        {"frames of 8 s.flac", 9000, {"-ar", "8000", "-frame_size", "65535"}},
        {"long frames.flac", 3000, {"-ar", "192000", "-frame_size", "65535", "-sample_fmt", "s32"}},
    };
    for (const auto& c : cases) {
        const QString path = encode(c.name, c.ms / 1000.0, c.options);
        for (const auto type : {AUDIO_FILE, AUDIO_MEMORY}) {
            SCOPED_TRACE(c.name.toStdString() + (type == AUDIO_FILE ? " as a file" : " from memory"));
            // The memory player reads the host's buffer, so it must be gone before bytes is
            // replaced.
            player.reset();
            bytes = contentsOf(path);
            start(type, path, 2);
            EXPECT_EQ(player->get_play_progress(), 0);
            // Only a file player tells its duration; from memory it stays at 0.
            EXPECT_NEAR(player->get_audio_duration(), type == AUDIO_FILE ? c.ms : 0, c.ms / 20.0);

            const Samples played = playToEnd();
            EXPECT_NEAR(audibleMs(played), c.ms, c.ms / 50.0);
            // A volume of 2 adds 10 dB, a factor of 3.162: the amplitude of 4096 becomes 12952,
            // which for a sine is an RMS of about 9158.
            EXPECT_NEAR(rms(trimSilence(played)), 4096 * 3.162 / std::sqrt(2), 700);
            EXPECT_GT(amplitudeAt(played, 1000, 48000), 10000);
            EXPECT_NEAR(player->get_play_progress(), 1, 0.05);

            // Gives a second finish the time to show up.
            mixChunks(10);
            runEventsFor(10ms);
            EXPECT_EQ(finishes, 1);
        }
    }
}

TEST_F(DecodingPlayers, FollowAStreamThatChangesItsFormat)
{
    // Without these headers the two files joined end to end read as a single MP3 stream that goes
    // from 44100 Hz stereo to 32000 Hz mono.
    const QStringList bare{"-write_xing", "0", "-id3v2_version", "0"};
    bytes = contentsOf(encode("a.mp3", 1, bare + QStringList{"-ar", "44100"})) +
            contentsOf(encode("b.mp3", 1, bare + QStringList{"-ar", "32000", "-ac", "1"}));
    start(AUDIO_MEMORY, {});

    const Samples played = playToEnd();
    EXPECT_NEAR(audibleMs(played), 2050, 60);
    // The last half second lies wholly in the second part. Were its 32000 Hz still taken for 44100
    // Hz, the tone would be at 1378 Hz.
    EXPECT_GT(amplitudeAt(std::span(played).last(24000), 1000, 48000), 3000);
}

TEST_F(DecodingPlayers, DurationHonoursTheWholeTimeBaseAndIsZeroWhenUnknown)
{
    // AVI counts MP3 in whole frames: its time base is 3/125.
    start(AUDIO_FILE, encode("a.avi", 2, {"-c:a", "libmp3lame"}));
    // Two seconds are about 83 units of 24 ms. With the numerator of 3 left out, they would come
    // to about 670 ms.
    EXPECT_NEAR(player->get_audio_duration(), 2000, 60);

    start(AUDIO_FILE, encode("live.webm", 0.2, {"-live", "1"}));
    EXPECT_EQ(player->get_audio_duration(), 0);
    EXPECT_NEAR(audibleMs(playToEnd()), 200, 20);
    // With no duration to divide by, the progress stays at 0 even after the end.
    EXPECT_EQ(player->get_play_progress(), 0);
}

TEST_F(DecodingPlayers, FinishWithoutSoundOnWhatTheyCannotPlay)
{
    const QByteArray wave = contentsOf(encode("a.wav", 0.1));
    const QByteArray picture =
        outputOf("ffmpeg", {"-f", "lavfi", "-i", "color=s=16x16:d=0.04", "-f", "gif", "-"});
    const QByteArray inputs[] = {
        {},
        QByteArray(5000, 'x'),
        picture,
        wave.left(30),
        QByteArray(wave).replace(20, 2, "\x77\x77"),         // An unknown codec.
        QByteArray(wave).replace(24, 4, "\x7f\x7f\x7f\x7f"), // A rate of 2 GHz.
    };
    for (const QByteArray& input : inputs) {
        for (const auto type : {AUDIO_FILE, AUDIO_MEMORY}) {
            player.reset();
            bytes = input;
            QFile file(directory.filePath("broken"));
            // Unbuffered, because the file is still open here when the player reads it.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(input) >= 0);
            start(type, file.fileName());
            EXPECT_THAT(playToEnd(), IsEmpty()) << input.left(32).toHex().data();
        }
    }

    const LogCapture log;
    for (const QString& missing : {directory.filePath("missing.mp3"), QString()}) {
        start(AUDIO_FILE, missing);
        EXPECT_THAT(playToEnd(), IsEmpty());
        EXPECT_EQ(player->get_audio_duration(), 0);
        EXPECT_EQ(finishes, 1);
    }
    EXPECT_EQ(log.count("so default file is used"), 1);
}

TEST_F(DecodingPlayers, BytesInMemoryCannotNameAFile)
{
    // The script below names its file by a relative path. With the directory made current that
    // file can be found, so silence means that the script was not followed.
    ASSERT_TRUE(QDir::setCurrent(directory.path()));
    encode("private.wav", 0.2);
    bytes = "ffconcat version 1.0\nfile private.wav\n";
    start(AUDIO_MEMORY, {});
    EXPECT_THAT(playToEnd(), IsEmpty());
}

TEST_F(DecodingPlayers, StayAboutASecondAheadAndStopWhenDeleted)
{
    const LogCapture log;
    start(AUDIO_FILE, encode("a.wav", 3));
    int chunks = 0;
    // The comparison adds 0 or 1, so only audible chunks count, and pulling stops at exactly 30 of
    // them.
    ASSERT_TRUE(waitUntil([&] { return (chunks += rms(mixChunks(1)) > 0) == 30; }));
    runEventsFor(500ms);
    // 30 chunks of 10 ms are a tenth of the 3 s. The decoder had half a second to run ahead, and
    // that must not count as progress.
    EXPECT_FLOAT_EQ(player->get_play_progress(), 0.1F);
    EXPECT_FALSE(log.contains("no data to set from file player"));

    player.reset();
    EXPECT_THAT(mixChunks(1), Each(0));

    // The host may free its buffer as soon as the player is gone, however far the decoder had come.
    for (int i = 0; i < 20; ++i) {
        bytes = contentsOf(directory.filePath("a.wav"));
        start(AUDIO_MEMORY, {});
        // From 0 to 3.8 ms, to delete the player at different stages of decoding.
        QThread::usleep(i * 200);
        player.reset();
    }
    // Lets a signal that was still on its way arrive, if there is one.
    runEventsFor(10ms);
    EXPECT_EQ(finishes, 0);
}
