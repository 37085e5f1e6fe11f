/*
 * Drives one engine recorder through repeated recordings. A successful start sets m_running, and
 * only the recorder's `closed` signal clears it, so a start in between is ignored and a stop is
 * merely a request. Reported errors are put into words and passed on.
 */
#include "Recording.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

QString describe(ZavCameraError error)
{
    switch (error) {
    case ZavErrorOutputContext:
        return "no container fits the file's name";
    case ZavErrorOutputOpen:
        return "the file or the server can't be opened";
    case ZavErrorInputOpen:
    case ZavErrorRead:
        return "the window can't be captured";
    case ZavErrorNoFirstAudio:
    case ZavErrorNoAudioFrame:
        return "there is no sound to record";
    default:
        return "it broke off";
    }
}

} // namespace

Recording::Recording(QString windowTitle, QString file, QString pushUrl)
    : m_windowTitle(std::move(windowTitle))
    , m_pushUrl(std::move(pushUrl))
    , m_nextFile(std::move(file))
{
    connect(m_recorder.get(), &PlayerAVRecorder::failed, this, [this](ZavCameraError error) {
        emit failed(QString("%1 (error %2)").arg(describe(error)).arg(error));
    });
    connect(m_recorder.get(), &PlayerAVRecorder::closed, this, [this] { m_running = false; });
}

void Recording::start()
{
    if (m_running)
        return;

    // Taking the name also empties m_nextFile, so a second recording can't overwrite the first.
    // From then on, a recording that is pushed goes to the server alone, and one that isn't is
    // named by its time.
    QString file = std::exchange(m_nextFile, {});
    if (file.isEmpty() && m_pushUrl.isEmpty())
        file = QDateTime::currentDateTime().toString("'lesson-'yyyyMMdd-hhmmss'.mp4'");
    if (!file.isEmpty())
        m_files << QFileInfo(file).absoluteFilePath();

    // The microphone is left out: it comes back as the remote voice, and would be heard twice.
    constexpr bool kMicrophone = false;
    constexpr bool kSystemSound = false;
    constexpr bool kWatermark = false;
    // Keeps what stands before the last slash: `server/live/room` gives `server/live`, and an
    // empty address stays empty.
    const QString application = m_pushUrl.section('/', 0, -2);
    m_running = m_recorder->startAVRecorder(file, m_pushUrl, application, "window_" + m_windowTitle, {}, {},
                                            kMicrophone, kSystemSound, kWatermark, "hd720") == 0;
}

void Recording::stop()
{
    if (m_running)
        m_recorder->stopAVRecorder();
}
