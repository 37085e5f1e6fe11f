#pragma once

#include "ZavExport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

enum AudioPlayerType : int {
    AUDIO_MICPHONE = 0,      ///< Sends the microphone through SendWebcamAudio.
    AUDIO_DESKTOP = 1,       ///< Sends the system's sound through SendScreenAudio.
    AUDIO_DESKTOP2 = 2,      ///< Opens like `AUDIO_DESKTOP`, but never captures.
    AUDIO_FILE = 3,          ///< Plays an encoded file.
    AUDIO_PCM = 4,           ///< Plays what `set_audio_player_data` is given.
    AUDIO_REMOTE_WEBCAM = 5, ///< Plays what `feedWebcamAudio` is given for one participant.
    AUDIO_REMOTE_SCREEN = 6, ///< Plays what `feedScreenAudio` is given for one participant.
    AUDIO_MEMORY = 7,        ///< Plays an encoded file that the host holds in memory.
    AUDIO_NONE = 8,
};

/// A source or a sink of sound, made by `CreateAudioPlayer` and deleted by `DeleleAudioPlayer`.
///
/// Senders (microphone, desktop) and remote players are given their ids and then opened. PCM, file and
/// memory players are heard only while `ZavExternalMediaManager::startPlayerAudio` is in force.
///
/// An `int` result is 0 for success, and -1 for a failure or an operation that this type of player does
/// not have; such an operation leaves its arguments alone. Call a player from one thread at a time.
/// A host's slot for a player's signals may close or delete it, also on a sender's capture thread, and a
/// retransmission callback may close the remote player that asks; it must not delete it there. A close does
/// not wait for a call into the host that is on its way (a sender's send callback or level signal, a remote
/// player's retransmission request or level signal), which may wait for the host's thread in turn; what such
/// a call brings after the close is dropped. Nor does a deletion wait for such a call: deleting a player
/// while one of its signals is on its way on another thread (a sender's `micphoneReady` or level signal, a
/// remote player's level signal) leaves the deletion to that thread, once the signal is over.
class ZAV_EXPORT AudioPlayer : public QObject {
    Q_OBJECT

public:
    /// A player never has a parent: the argument is ignored.
    explicit AudioPlayer(QObject* parent = nullptr);

    void set_player_type(int type);
    int get_player_type();

    int setUserName(const QString& name);
    int setUserID(const QString& id);

    /// These keep the low 32 bits of the id. A remote player reads its classroom and remote user when it
    /// is opened; a sender reads its classroom for every packet.
    int setSchoolID(uint64_t id);
    int setCourseID(uint64_t id);
    int setRemoteUserID(uint64_t id);
    int setClassRoomID(uint64_t id);

    /// Deletes the player.
    void destroy();

    /// The length of a file player's sound in milliseconds; 0 when unknown, and for other players.
    virtual int get_audio_duration() = 0;
    /// How much of a file or memory player's sound has been played, 0.0 to 1.0; 0.0 when unknown.
    virtual float get_play_progress() = 0;

    /// Starts a sender or a remote player. A microphone takes the id of its device, and fails while that is
    /// not listed; it opens in the background, and a device that fails shows as `reopen`.
    virtual int open_audio(const QString& device) = 0;
    virtual int close_audio() = 0;
    /// Drops the sound that a PCM player has queued.
    virtual int pause_audio() = 0;

    /// Switch `volumeChanged` on and off.
    virtual int openVolNotify() = 0;
    virtual int closeVolNotify() = 0;

    /// Whether a sender hands its packets to the host.
    virtual int stopSendAudio() = 0;
    virtual int startSendAudio() = 0;

    /// Whether a sender plays its own sound.
    virtual int stop_listen_self_audio() = 0;
    virtual int start_listen_self_audio() = 0;

    /// The format of a PCM player's input: 1 or 2 channels (of two, the left is played), 16 bits, and
    /// 100 to 768000 Hz. Any other format makes the player refuse its data. Resets the volume multiplier.
    virtual int set_audio_player_parameter(unsigned char channels, unsigned char bits, int sampleRate) = 0;
    /// Copies `samples` interleaved samples for each channel. Playing starts once 40 ms are queued.
    /// Input that does not yet complete 10 ms is kept too, although the result is -1. What finds a minute
    /// queued is dropped, since nothing plays a PCM player while the audio process is stopped.
    virtual int set_audio_player_data(const unsigned char* data, int samples) = 0;
    /// A PCM player's loudness: each doubling adds 10 dB, and 0 mutes. 1 and negative values are ignored.
    virtual void set_volume_multiplier(float multiplier) = 0;

    /// The microphone's volume, 0.0 to 1.0. Setting more than 1.0 adds gain in software, and 0.0 mutes. These
    /// act on the player's own microphone alone, for as long as it is open, through any stop and start of
    /// playout; a microphone's can be used once `micphoneReady` has come.
    ///
    /// A desktop-sound player's volume is its own, a gain on what it sends rather than the speaker's: it can
    /// be read and set from `open_audio` on, each open starts it at 1.1 (10 dB of gain), and its availability
    /// answers true. A volume below 0.0, or one that is not a number, fails. It has no boost and no mute of a
    /// device: their availabilities answer false once it captures, and the rest fail.
    virtual int get_mic_volume(float* volume) = 0;
    virtual int set_mic_volume(float volume) = 0;
    virtual int mic_volume_is_available(bool* available) = 0;
    virtual int mic_boost_is_available(bool* available) = 0;
    virtual int set_mic_boost(bool enable) = 0;
    virtual int get_mic_boost(bool* enabled) = 0;
    virtual int mic_mute_is_available(bool* available) = 0;
    virtual int set_mic_mute(bool enable) = 0;
    virtual int get_mic_mute(bool* enabled) = 0;

signals:
    /// The sound's level, 0.0 to 1.0. On a sender's capture thread, or on the thread that pulls a remote
    /// player's sound: the playout thread, or the player's own while echo cancelling is off.
    void volumeChanged(float volume);
    /// The microphone's volume, boost and mute operations can be used. On the capture thread.
    void micphoneReady();
    /// The capture of the desktop's sound failed. On the player's own thread.
    void aCaptureExcept();
    /// A file or memory player has played all of its sound, or can't read it. One that fails halfway says
    /// so at once, and again when it has played what it had read. On the player's own thread.
    void playFileFinished();
    /// A sender has captured nothing for one of its checks, 5 seconds apart: close it and open it again. It
    /// comes every 5 seconds for as long as the player is open and captures nothing. A microphone whose
    /// device is gone, as while the sound server is, can't be opened, and a closed player asks nothing:
    /// `ZavExternalMediaManager::AudioInputChangedSig` tells when a device comes, while the playout thread
    /// runs, and without that thread a host tries again by itself. Desktop sound's open looks for no device,
    /// so that player goes on asking until it captures again. On the player's own thread.
    void reopen();

public slots:
    /// Unlike `QObject`'s, closes and deletes the player before it returns.
    void deleteLater();

protected:
    ~AudioPlayer() override;

    QString userID = QStringLiteral("-1");
    QString userName;
    std::atomic<int> classRoomID = -1;
    std::atomic<int> schoolID = -1;
    std::atomic<int> courseID = -1;
    std::atomic<int> remoteUserID = -1;

private:
    std::atomic<int> m_playerType = AUDIO_NONE;
};

/// Returns null for an unknown type. File and memory players start at once, with `volume` as their volume
/// multiplier. A file player opens `url`, which is anything that FFmpeg opens; a null string stands for
/// "html/test_sound.opus" in the application's directory. A memory player reads the `len` bytes at `data`,
/// which must stay as they are until it has finished or been deleted. Other types ignore these arguments.
ZAV_EXPORT AudioPlayer* CreateAudioPlayer(AudioPlayerType type, QString url = QString(), float volume = 1.0F,
                                          char* data = nullptr, int len = 0);

/// Closes and deletes a player, which may be null. Returns 0.
ZAV_EXPORT int DeleleAudioPlayer(AudioPlayer* player);
