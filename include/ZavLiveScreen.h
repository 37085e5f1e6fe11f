#pragma once

#include "ZavExport.h"

#include <QImage>
#include <QObject>

class LiveScreen;

/// Sends a rectangle of the desktop, as H.264 at 6 pictures a second, through the SendScreenVideo callback.
/// It runs from construction to destruction. The destructor does not wait: a Send callback that has begun may
/// outlast it, but no other begins.
///
/// Use it on one thread that runs an event loop; its signals arrive there. No call blocks: a change takes
/// effect a moment later.
class ZAV_EXPORT ZavLiveScreen : public QObject {
    Q_OBJECT

public:
    /// `senderId` is handed to the callback with each slice. The rectangle is as for `changeOutput`.
    ZavLiveScreen(int senderId, int x, int y, int width, int height, float bitrateX);
    ~ZavLiveScreen() override;

    /// Sets the rectangle, in pixels. Its size is rounded down to even, and one that sticks out of the
    /// desktop is moved back in. Nothing is sent while it is empty or larger than the desktop.
    virtual void changeOutput(int x, int y, int width, int height);

    /// Multiplies the bitrate, which is about 356 kbit/s for 1280 x 720.
    virtual float getBitrateX();
    virtual void setBitrateX(float times);

signals:
    /// Never emitted: a shared screen has no preview.
    void imageReady(const QImage& image);

    /// The desktop can't be captured, or its pictures can't be encoded. It may come more than once.
    void failed();

private:
    LiveScreen* m_pipeline = nullptr;
};
