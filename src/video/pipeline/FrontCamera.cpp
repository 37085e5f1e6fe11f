/*
 * Joins a camera reader and the mirroring filters into a source whose filtered pictures go
 * straight to the preview, with no encoder between.
 */
#include "video/pipeline/FrontCamera.h"

#include "video/capture/LiveWebcamReader.h"
#include "video/filter/LiveFilters.h"

#include <QDebug>

FrontCamera::FrontCamera(const std::string& device, QSize outputSize)
    : VideoSource(makeWorker<FrontCameraReader>(device), makeWorker<FrontCameraFilters>(outputSize),
                  "the camera's preview")
{
    preview(filters(), &VideoFilters::frameToPreviewGot);
}

FrontCamera::~FrontCamera()
{
    qDebug("FrontCamera::~FrontCamera");
}
