#pragma once

#include "video/capture/VideoReader.h"

#include <QString>

/// Grabs the whole desktop.
class LiveScreenReader : public VideoReader {
public:
    LiveScreenReader(int fps, AudioSync audioSync);
    ~LiveScreenReader() override;

protected:
    std::unique_ptr<VideoInput> openInput() override;

private:
    const int m_fps;
};

/// Grabs one window, "window_TITLE", or one rectangle, "desktop_X_Y_WIDTH_HEIGHT". Any other source goes to
/// the screen grabber as it is.
class WindowCapturerReader : public VideoReader {
    Q_OBJECT

public:
    WindowCapturerReader(QString source, int fps, AudioSync audioSync);
    ~WindowCapturerReader() override;

signals:
    /// Emit it, from any thread, to switch the source between two packets. Time stamps run on, and no new
    /// `ready` comes: the packets tell their size. A source that does not open ends the reading.
    void changeRecordMode(const QString& mode);

protected:
    std::unique_ptr<VideoInput> openInput() override;

private:
    void onChangeRecordMode(const QString& mode);

    const int m_fps;
    QString m_source;
};
