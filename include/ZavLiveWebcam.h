#pragma once

#include "ZavExport.h"
#include "ZavVideoResolution.h"

#include <QImage>
#include <QObject>

class LiveWebcam;

/// Previews a camera and sends it, as H.264 at 15 pictures a second, through the SendWebcamVideo callback.
/// It runs from construction to destruction. The destructor does not wait: a Send callback that has begun may
/// outlast it, but no other begins.
///
/// Use it on one thread that runs an event loop; its signals arrive there. No call blocks: a change takes
/// effect, and shows in the queries, a moment later. A camera that can't be opened is no failure; it is tried
/// again every 10 seconds.
class ZAV_EXPORT ZavLiveWebcam : public QObject {
    Q_OBJECT

public:
    /// `device` is either name of a `ZavAVDeviceInfo`, in UTF-8. `senderId` is handed to the callback with
    /// each slice. The size is as for `changeOutput`; `uploading`, `flip` and `bitrateX` are the first values
    /// of `isOnLive`, `doesFlip` and `getBitrateX`.
    ZavLiveWebcam(const char* device, int senderId, int width, int height, bool uploading,
                  ZavVideoResolution resolution, bool flip, float bitrateX);
    ~ZavLiveWebcam() override;

    /// Sets the size of the sent and the previewed picture. A size beyond the resolution's, or the camera's,
    /// is scaled down with its shape kept; it is then rounded down to even. The camera's picture is scaled to
    /// cover it, and cropped. No pictures come while it is not positive.
    virtual void changeOutput(int width, int height);

    /// Whether slices are sent. The preview runs either way.
    virtual bool isOnLive();
    virtual void startLive();
    virtual void stopLive();

    /// Whether the preview is mirrored. The sent picture never is.
    virtual bool doesFlip();
    virtual void startFlip();
    virtual void stopFlip();

    /// Multiplies the bitrate, which is about 205 kbit/s for 640 x 480 and 356 kbit/s for 1280 x 720.
    virtual float getBitrateX();
    virtual void setBitrateX(float times);

    virtual ZavVideoResolution getResolution();

signals:
    /// The preview, as a 32-bit RGB image.
    void imageReady(const QImage& image);

    /// The camera stopped giving pictures, or they can't be encoded. It may come more than once.
    void failed();

private:
    /// The camera's own size; 0 until it has opened.
    virtual int getWidth() const;
    virtual int getHeight() const;

    /// Scales a size down, keeping its shape, until it fits the box.
    static void filterResolution(int& width, int& height, float maxWidth, float maxHeight);
    static float maxResolutionWidth(ZavVideoResolution resolution);
    static float maxResolutionHeight(ZavVideoResolution resolution);

    static const float resolutionRatio;
    static const float maxResolutionWidthSD;
    static const float maxResolutionHeightSD;
    static const float maxResolutionWidthHD;
    static const float maxResolutionHeightHD;
    static const float maxResolutionWidthFHD;
    static const float maxResolutionHeightFHD;

    LiveWebcam* m_pipeline = nullptr;
};
