/*
 * Opens FFmpeg's gdigrab, the Windows screen grabber, as the input of a video reader. The base
 * class calls openInput and runs the read loop, while one helper adds the options that both
 * readers share. The window reader works out the grabber's name and area from its source string at
 * each opening, so a change of source is a new string followed by a reopening.
 */
#include "video/capture/ScreenReaders.h"

#include "platform/capture/CaptureDevice.h"

#include <QDebug>

namespace {

constexpr QLatin1String kWindowPrefix("window_", 7);
constexpr QLatin1String kDesktopPrefix("desktop_", 8);

std::unique_ptr<VideoInput> openGrabber(const char* readerName, const QString& name, int fps,
                                        InputOptions options = {})
{
    options.insert({{"show_region", "0"}, {"draw_mouse", "1"}, {"framerate", std::to_string(fps)}});
    auto input = openCaptureDevice("gdigrab", name.toStdString(), options);
    if (!input)
        qWarning("[%s] Failed to open %s", readerName, qUtf8Printable(name));
    return input;
}

} // namespace

LiveScreenReader::LiveScreenReader(int fps, AudioSync audioSync)
    : VideoReader(audioSync)
    , m_fps(fps)
{
}

LiveScreenReader::~LiveScreenReader()
{
    qDebug("ScreenCaptureReader::~ScreenCaptureReader");
}

std::unique_ptr<VideoInput> LiveScreenReader::openInput()
{
    return openGrabber("LiveScreenReader", "desktop", m_fps);
}

WindowCapturerReader::WindowCapturerReader(QString source, int fps, AudioSync audioSync)
    : VideoReader(audioSync)
    , m_fps(fps)
    , m_source(std::move(source))
{
    connect(this, &WindowCapturerReader::changeRecordMode, this, &WindowCapturerReader::onChangeRecordMode);
}

WindowCapturerReader::~WindowCapturerReader()
{
    qDebug("WindowCapturerReader::~WindowCapturerReader");
}

std::unique_ptr<VideoInput> WindowCapturerReader::openInput()
{
    QString name = m_source;
    InputOptions options;
    if (m_source.startsWith(kWindowPrefix)) {
        // A source of window_Notes becomes title=Notes.
        name = "title=" + m_source.mid(kWindowPrefix.size());
    } else if (m_source.startsWith(kDesktopPrefix)) {
        // desktop_100_20_640_480 gives offset 100, 20 and size 640 x 480. With fewer or more than
        // four parts nothing is opened, and the null counts as a failed opening.
        const QStringList numbers = m_source.mid(kDesktopPrefix.size()).split('_');
        if (numbers.size() != 4) {
            qDebug("WindowCapturerReader desktop mode invalid params %s", qUtf8Printable(m_source));
            return nullptr;
        }
        name = "desktop";
        options = {{"offset_x", numbers[0].toStdString()},
                   {"offset_y", numbers[1].toStdString()},
                   {"vid_width", numbers[2].toStdString()},
                   {"vid_height", numbers[3].toStdString()}};
    }
    return openGrabber("WindowCapturerReader", name, m_fps, options);
}

void WindowCapturerReader::onChangeRecordMode(const QString& mode)
{
    qDebug("WindowCapturerReader::onChangeRecordMode: %s", qUtf8Printable(mode));
    // Stored first, because reopen calls openInput, which reads it. After a failure no input is
    // left, so the next readPacket returns without starting the timer again.
    m_source = mode;
    if (!reopen())
        emit failed(ZavErrorSourceChange);
}
