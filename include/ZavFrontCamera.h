#pragma once

#include "ZavExport.h"

#include <QImage>
#include <QObject>

class FrontCamera;

/// Shows a camera as a mirror would, from construction to destruction. Sends nothing.
///
/// Use it on one thread that runs an event loop; its signal arrives there. No call blocks. A camera that
/// can't be opened is tried again every 10 seconds.
class ZAV_EXPORT ZavFrontCamera : public QObject {
    Q_OBJECT

public:
    /// `device` is either name of a `ZavAVDeviceInfo`, in UTF-8. The size is as for `changeOutput`.
    ZavFrontCamera(const char* device, int width, int height);
    ~ZavFrontCamera() override;

    /// The camera's picture is scaled to cover this size, rounded down to even, and cropped to it.
    /// No images come while it is not positive.
    virtual void changeOutput(int width, int height);

signals:
    /// A 32-bit RGB image, at the camera's own rate.
    void imageReady(const QImage& image);

private:
    FrontCamera* m_pipeline = nullptr;
};
