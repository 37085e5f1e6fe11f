#pragma once

#include "ZavCameraError.h"
#include "ZavExport.h"

#include <QObject>
#include <QString>

#include <memory>

/// Records a lesson into a file, pushes it to a streaming server, or both: H.264 at 15 pictures a second and
/// AAC (mono, 44.1 kHz, 64 kbit/s). One recording at a time, any number in a row.
///
/// Whatever ends a recording (a stop, a failure, the end of this object or of the process), its file is
/// finished and holds what was recorded; an exit of the process waits for that, however long the disk takes.
/// An MP4 then has its index first; until then it is written in fragments of a second, so that a process that
/// is killed or crashes leaves one that plays up to its last complete fragment. Finishing copies it into one
/// piece beside it, which has no name until it takes the file's in one step, so that a process that dies
/// meanwhile leaves no copy; where there is no room for the copy, the file stays in fragments. Taking the
/// name is two steps for the system: a process killed between them leaves the copy beside the file as
/// "NAME.copy-" and a few letters, which stays: the engine removes no file that it can't tell for sure it
/// made, and opens no other file beside its own.
///
/// A push fails the recording as a file does, whether or not there is a file beside it: when 32 pictures in a
/// row could not be written to it, with `ZavErrorVideoWrite`, and when it has taken nothing for more than
/// 10 s, with `ZavErrorOutputStalled`. The file is finished all the same. A server that freezes during a
/// recording is seen to take nothing only once the network's buffers before it are full, which at a lesson's
/// bit rate can take minutes.
///
/// The engine's own playout exists only after `ZavExternalMediaManager::startPlayerAudio`, and the microphone
/// is heard only while a microphone player is open.
///
/// Use it on the GUI thread, where its signals come too. No call waits for the recording.
class ZAV_EXPORT PlayerAVRecorder : public QObject {
    Q_OBJECT

public:
    /// `parent` is not used: the caller owns the object.
    explicit PlayerAVRecorder(QObject* parent = nullptr);
    ~PlayerAVRecorder() override;

    /// Returns 0, or -1 while a recording has not yet `closed`. What goes wrong later comes as `failed`.
    ///
    /// \param filePath   Its suffix picks the container. Empty for no file. While another recording, of this
    ///                   process or another, writes that file, this one waits for it for 10 s at most, and
    ///                   then fails with `ZavErrorOutputOpen`.
    /// \param pushUrl    Gets FLV. Empty for no push. Its protocol must reach the network, such as "rtmp:",
    ///                   "rtmps:", "srt:", "tcp:" or "http:": a name without one, "file:" or "pipe:" fails
    ///                   the recording at once with `ZavErrorOutputOpen`, and nothing is written.
    /// \param tcUrl      The application URL that an RTMP server is told; empty to derive it from `pushUrl`.
    /// \param mode       What is shown: "window_TITLE" or "desktop_X_Y_WIDTH_HEIGHT".
    /// \param logoPath   A picture for the lower left corner, made smaller where it would not fit beside its
    ///                   margins of 20 pixels.
    /// \param logoDigest Its MD5 in lower-case hexadecimal. A mismatch puts a dark red mask over the video,
    ///                   and so does a file that is no picture, or one of more pixels than 3840 x 2160,
    ///                   which is not decoded.
    /// \param recordSystemAudio All that the computer plays, rather than only what the engine plays. The
    ///                   choice also holds for later speaker recordings, even if this call is refused. When
    ///                   the sound server goes, the recording goes on, with silence, until it is back; it
    ///                   fails with `ZavErrorNoAudioFrame` once there has been no sound for 10 s.
    /// \param watermark  Whether the logo is shown. With the screen overlay it always is.
    /// \param resolution "hd1080" for a width of 1920 pixels; anything else gives 1280.
    int startAVRecorder(QString filePath, QString pushUrl, QString tcUrl, QString mode, QString logoPath,
                        QString logoDigest, bool micIncluded, bool recordSystemAudio, bool watermark,
                        QString resolution);

    /// Shows another window or rectangle from now on; the video keeps its size. Returns 0.
    int changeVideoRecordMode(QString mode);

    /// Asks the recording to end; `closed` follows, and no `failed`, however far it had come. Returns 0, or
    /// -1 when none is running.
    int stopAVRecorder();

    /// Like `stopAVRecorder`, but emits `closed` at once, and a new recording may start. Unless one is
    /// running by then, `closed` comes again when the file has been finished. Returns 0.
    int terminateAVRecorder();

    /// Switches the microphone in the running recording on or off.
    void recordMicphone(bool flag);

    /// Whether there is sound to record: 0 yes, 2 no speaker, 5 the speaker's sound can't be captured.
    int canAVrecord(bool systemAudio);

    /// Adds a rectangle of the desktop, in pixels, below the recorded picture; removes it; moves it.
    void openScreen(int x, int y, int width, int height);
    void closeScreen();
    void resizeScreen(int x, int y, int width, int height);

signals:
    // These four carry the calls above to the recording's thread.
    void requestAVRecord();
    void requestOpenScreen(int x, int y, int width, int height);
    void requestCloseScreen();
    void requestResizeScreen(int x, int y, int width, int height);

    /// The recording has ended by itself, with the code of what went wrong or of what it waited for in vain.
    /// Follows `closed` for codes below 3000, else precedes it.
    void failed(ZavCameraError err = ZavErrorUnknown);

    /// Every 10 s, or every 5 s with both outputs: the result of the latest write (the push's, if there is
    /// one; a negative FFmpeg code for a failure), and the bytes given to all outputs since the last report.
    /// Also for the 32nd failure in a row to write a picture to an output, which ends the recording with
    /// `ZavErrorVideoWrite`: that failure, and the size of the picture.
    void pushing(int ret, int size);

    /// No sound was captured for 10 s while the process ran: a host that is stopped for a while (a debugger,
    /// a paused virtual machine) does not count that time. The recording fails.
    void aCaptureExcept();
    /// The sound source can't be opened. The recording fails.
    void aOpenExcept();
    /// The default speaker has changed. Comes from the first recording on.
    void aCheckOutput();
    /// The microphone has long delivered nothing that could be mixed in. The recording goes on.
    void aMicDataExcept();

    /// The recording is over, however it ended, and its file is finished.
    void closed();

private slots:
    void processClosed();

private:
    /// Starts with the screen overlay open, if the rectangle has an area.
    int startAVRecorder(QString filePath, QString pushUrl, QString tcUrl, QString mode, int x, int y,
                        int width, int height, QString logoPath, QString logoDigest, bool micIncluded,
                        bool recordSystemAudio, bool watermark, QString resolution);

    void connectWorker();

    struct Recordings;
    const std::unique_ptr<Recordings> m_recordings;
};

/// The caller owns the result.
ZAV_EXPORT PlayerAVRecorder* CreateAVRecorder();
