#include "video/pipeline/FrontCamera.h"

#include "video/capture/LiveWebcamReader.h"
#include "video/codec/RGBPreviewer.h"
#include "video/filter/LiveFilters.h"

#include <QDebug>

FrontCamera::FrontCamera(const std::string& device, QSize outputSize)
    : VideoSource(makeWorker<FrontCameraReader>(device), makeWorker<FrontCameraFilters>(outputSize))
    , m_previewer(makeWorker<RGBPreviewer>())
{
    connectPipeline();
}

FrontCamera::~FrontCamera()
{
    qDebug("FrontCamera::~FrontCamera");
}

void FrontCamera::connectPipeline()
{
    connect(filters(), &VideoFilters::frameToPreviewGot, m_previewer.get(), &RGBPreviewer::process);
    connect(m_previewer.get(), &RGBPreviewer::imageReady, this, &FrontCamera::imageReady);
    forwardFailure(m_previewer.get());
}
