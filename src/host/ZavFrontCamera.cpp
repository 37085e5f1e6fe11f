#include "ZavFrontCamera.h"

#include "ZavFFmpeg.h"
#include "video/pipeline/FrontCamera.h"

ZavFrontCamera::ZavFrontCamera(const char* device, int width, int height)
    : m_pipeline(new FrontCamera(device ? device : "", {width, height}))
{
    ZavFFmpeg::registerAll();
    m_pipeline->connectPreview(this, &ZavFrontCamera::imageReady);
    m_pipeline->start();
}

ZavFrontCamera::~ZavFrontCamera()
{
    m_pipeline->stopFor(this);
}

void ZavFrontCamera::changeOutput(int width, int height)
{
    m_pipeline->changeOutput(width, height);
}
