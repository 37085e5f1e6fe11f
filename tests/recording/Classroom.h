#pragma once

#include "AudioPlayer.h"
#include "PlayerAVRecorder.h"
#include "support/LogCapture.h"
#include "support/Sandbox.h"
#include "support/Sound.h"
#include "support/Sync.h"
#include "support/TestWindow.h"

#include <gmock/gmock.h>

/// What the recorders' tests share: a room to record in, and ways to look at the results.

constexpr int kRate = 16000; ///< Of the sound that the tests make and decode.

double secondsOf(std::span<const int16_t> samples);

/// Expects H.264 and AAC, one stream of each, that decode without error, keep their size and last at least
/// that long. The last `uncheckedSeconds` are not looked at.
void expectPlays(const QString& path, double seconds, double uncheckedSeconds = 0);

/// The types of an MP4's top-level boxes, in their order.
QStringList topLevelBoxes(const QString& path);

/// Expects an MP4 in one piece, with its index ahead of the media.
void expectIndexFirst(const QString& path);

void PrintTo(const QString& text, std::ostream* stream);

/// Collects the statistics that the engine uploads.
class Uploads {
public:
    Uploads();
    ~Uploads();

    /// `subject` is "topic/subtopic"; with none, all texts.
    QStringList texts(const QString& subject = {}) const;
};

/// A sound server with the engine playing on it, and a place for files.
class SoundRoom : public testing::Test {
protected:
    SoundRoom();
    ~SoundRoom() override;

    /// Through the engine, in the background.
    void play(const Samples& samples);
    /// Returns when the microphone delivers.
    void openMicrophone();
    void sayAndWait(const Samples& words);

    /// Waits until `count` more recordings than at the last call are capturing what is played.
    void waitForCapture(int count = 1);

    QString path(const QString& name) const { return m_directory.filePath(name); }

    SoundServer sound;
    const LogCapture log;
    const Uploads uploads;

private:
    const QTemporaryDir m_directory;
    AudioPlayer* m_player = nullptr;
    AudioPlayer* m_microphone = nullptr;
    int m_captures = 0;
};

/// The arguments of a classroom recording.
struct Lesson {
    QString file{};
    QString push{};
    QString mode = "window_Lesson";
    QString logo{};
    QString logoDigest{};
    bool microphone = false;
    bool systemSound = false;
    bool watermark = false;
    QString resolution = "hd720";

    int startOn(PlayerAVRecorder& recorder) const;
};

/// Adds a display with a blue window of 16:9, and a recorder.
class Classroom : public SoundRoom {
protected:
    Classroom();
    ~Classroom() override;

    /// Returns when picture and sound are being recorded.
    void begin(const Lesson& lesson);
    void stopAndWait();
    void waitForEvent(const QString& event);

    DisplayServer display;
    TestWindow window{"Lesson", {40, 40, 320, 180}, Qt::blue};
    std::unique_ptr<PlayerAVRecorder> recorder{CreateAVRecorder()};
    QStringList events; ///< The recorder's signals since `begin`, such as "closed" and "failed 1006".

    /// Those of `events` that end a recording. A sound server may still be telling of its speaker.
    QStringList endings() const;
};

/// A display with the lesson's window, a sound server and a directory, for a host that a death test runs in a
/// process of its own. A death test runs its body again in the new process, up to the statement: there, where
/// the directory is named already, nothing is made, and `join` has the host use the servers of the process
/// that started it.
class HostServers {
public:
    HostServers();
    ~HostServers();

    bool areHere() const { return m_display.has_value(); }
    static void join();

    /// A file in the directory that the host and the process that started it share.
    static QString path(const QString& name);

private:
    std::optional<DisplayServer> m_display;
    std::optional<SoundServer> m_sound;
    std::optional<TestWindow> m_window;
    std::optional<QTemporaryDir> m_directory;
};
