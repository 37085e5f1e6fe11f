#pragma once

#include "video/filter/ClassroomLayout.h"
#include "video/filter/LogoInfo.h"
#include "video/filter/VideoFilters.h"

#include <cstdint>

/// Lays out the pictures of a recording. All of them have the size of the first, since a file's video stream
/// can't change it.
///
/// The classroom, input 0, sets the pace and the time stamps. The screen, input 1, has a reader of its own
/// whose stamps start anew whenever the overlay opens, so they are not used: each classroom picture is
/// paired with the screen picture that arrived nearest to it.
class LiveClassroomFilters : public VideoFilters {
    Q_OBJECT

public:
    /// An empty `screenSize` starts without the overlay.
    LiveClassroomFilters(int outputWidth, bool watermark, LogoInfo logo, QPoint screenOrigin = {},
                         QSize screenSize = {});

public slots:
    void processComplex(const VideoFrame& frame, int bufferSrcIndex) override;
    void changeScreenInput(const VideoDecodeCodecContext& vcc, int fps);

    /// Sets the rectangle of the screen to show. An empty one closes the overlay.
    void changeOutput(int x, int y, int width, int height) override;

    /// Puts out the pictures that are waiting, and then emits `flushed`.
    void flush();

signals:
    void flushed();

protected:
    QString filterDescription() const override;
    std::optional<FilterGraph> initFilterGraph() override;
    void filter(const VideoFrame& picture) override;
    bool feed(FilterGraph& graph, const VideoFrame& picture) override;
    void dispatchFrame(const VideoFrame& frame, int sinkIndex) override;

private:
    void takeScreenPicture(const VideoFrame& picture);
    void filterHeldPicture();

    ClassroomLayout m_layout;
    const LogoInfo m_logo;
    int m_screenFps = -1;
    VideoFrame m_screenPicture;
    int64_t m_screenArrivalUs = 0;
    VideoFrame m_heldPicture; ///< A classroom picture that waits for the screen's next.
};
