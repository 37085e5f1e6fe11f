#pragma once

#include <QWidget>

class Lesson;
class Recording;

/// Shows one stream's pictures, and the engine's placeholder while there are none.
class VideoView : public QWidget {
public:
    VideoView();

    void showImage(const QImage& image);
    void showPlaceholder();
    unsigned imagesShown() const { return m_imagesShown; }

private:
    void paintEvent(QPaintEvent*) override;

    QImage m_image;
    unsigned m_imagesShown = 0;
};

/// The lesson's pictures, levels and statistics, with its switches.
class ClassroomWindow : public QWidget {
public:
    ClassroomWindow(Lesson& lesson, Recording& recording);

    unsigned cameraFramesShown() const { return m_remoteCamera->imagesShown(); }
    unsigned screenFramesShown() const { return m_remoteScreen->imagesShown(); }

private:
    void closeEvent(QCloseEvent* event) override;

    VideoView* const m_remoteCamera = new VideoView;
    VideoView* const m_remoteScreen = new VideoView;
};
