#pragma once

#include "video/filter/VideoFilters.h"

#include <QPoint>

#include <atomic>

/// A caption of the picture's size, its number and the bitrate multiplier.
QString makeDrawtextFilter(const char* colour, int fontSize, int width, int height, float bitrateX);

/// The same, in a font that suits the width.
QString makeSubtitleFilter(const char* colour, int width, int height, float bitrateX);

/// What the two camera graphs share: the picture is scaled to cover the output size, and cropped to it.
class CameraFilters : public VideoFilters {
public:
    /// The position is not used.
    void changeOutput(int x, int y, int width, int height) override;

protected:
    using VideoFilters::VideoFilters;

    QString outputFilters() const;
};

/// The outgoing camera: one branch for the encoder, and one for the preview, which alone can be mirrored.
class LiveWebcamFilters : public CameraFilters {
    Q_OBJECT

public:
    /// `bitrateX` is only for the caption.
    LiveWebcamFilters(QSize outputSize, bool flipped, float bitrateX);

    /// Any thread.
    bool isFlipped() const { return m_flipped; }

public slots:
    void startFlip() { setFlipped(true); }
    void stopFlip() { setFlipped(false); }

protected:
    QString filterDescription() const override;
    void dispatchFrame(const VideoFrame& frame, int sinkIndex) override;

private:
    void setFlipped(bool flipped);
    QString branchEnd(const char* subtitleColour, const char* subtitledLabel) const;

    const bool m_hasSubtitle;
    std::atomic<bool> m_flipped;
    const float m_bitrateX;
};

/// The local preview, always mirrored.
class FrontCameraFilters : public CameraFilters {
public:
    explicit FrontCameraFilters(QSize outputSize);

protected:
    QString filterDescription() const override;
    void dispatchFrame(const VideoFrame& frame, int) override { emit frameToPreviewGot(frame); }
};

/// The shared screen: crops a rectangle out of the desktop. One that sticks out is moved back in; one that is
/// empty or larger than the desktop gives no pictures.
class LiveScreenFilters : public VideoFilters {
public:
    LiveScreenFilters(QPoint origin, QSize size);

    void changeOutput(int x, int y, int width, int height) override;

protected:
    QString filterDescription() const override;
    void dispatchFrame(const VideoFrame& frame, int) override { emit frameToEncodeGot(frame); }

private:
    QString outputFilters() const;

    QPoint m_origin;
};
