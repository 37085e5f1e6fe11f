/*
 * Splits the camera's filtered pictures into two branches: one goes to a previewer, the other
 * through the encoder to the uploader. Calls that change something become signals to the stage
 * concerned, while the getters ask the stages directly. Once the camera has opened and its size is
 * known, the output is checked against it and may be shrunk.
 */
#include "video/pipeline/LiveWebcam.h"

#include "video/capture/LiveWebcamReader.h"
#include "video/codec/LiveEncoders.h"
#include "video/filter/LiveFilters.h"
#include "video/transport/VideoUploader.h"

#include <QDebug>

namespace {

constexpr int kFps = 15;

} // namespace

LiveWebcam::LiveWebcam(const std::string& device, int senderId, QSize outputSize, bool uploading,
                       bool flipped, float bitrateX, int resolution)
    : VideoSource(makeWorker<LiveWebcamReader>(device, kFps, resolution),
                  makeWorker<LiveWebcamFilters>(outputSize, flipped, bitrateX), "the camera")
    , m_encoder(makeWorker<LiveWebcamEncoder>(kFps, kFps, bitrateX))
    , m_uploader(makeWorker<LiveWebcamUploader>(senderId, uploading))
{
    connectPipeline();
}

LiveWebcam::~LiveWebcam()
{
    qDebug("LiveWebcam::~LiveWebcam");
}

// Hides the base method of the same name, which the base constructor has already run, so only the
// stages after the filters, the controls and the size check are connected here.
void LiveWebcam::connectPipeline()
{
    auto* const branches = filters<LiveWebcamFilters>();
    connect(this, &LiveWebcam::PauseUploading, m_uploader.get(), &VideoUploader::pause);
    connect(this, &LiveWebcam::ResumeUploading, m_uploader.get(), &VideoUploader::resume);
    connect(this, &LiveWebcam::StartFlip, branches, &LiveWebcamFilters::startFlip);
    connect(this, &LiveWebcam::StopFlip, branches, &LiveWebcamFilters::stopFlip);
    connect(this, &LiveWebcam::SetBitrateX, m_encoder.get(), &VideoEncoder::setBitrateX);
    connect(reader(), &VideoReader::opened, this, &LiveWebcam::cameraOpenedCheck);

    preview(branches, &VideoFilters::frameToPreviewGot);
    connect(branches, &VideoFilters::frameToEncodeGot, m_encoder.get(), &VideoEncoder::process);
    connect(m_encoder.get(), &VideoEncoder::packetGot, m_uploader.get(), &VideoUploader::process);

    forwardFailure(m_encoder.get());
    forwardFailure(m_uploader.get());
}

// The reader gets an interrupt request on top of the wind-down that the base class passes to it.
void LiveWebcam::windDown()
{
    VideoSource::windDown();
    reader<LiveWebcamReader>()->requestInterrupt();
    m_uploader->windDown();
}

/// Blowing a small camera up would spend bits on no detail, so the output shrinks, keeping its shape.
void LiveWebcam::cameraOpenedCheck()
{
    const QSize camera(getWidth(), getHeight());
    const QSize output(filters()->outputWidth(), filters()->outputHeight());
    if (output.isEmpty() || output.boundedTo(camera) == output)
        return;

    // The side that the camera falls shorter of decides, so that the other is not blown up instead.
    const float ratio = static_cast<float>(output.width()) / static_cast<float>(output.height());
    // Cross-multiplied, this asks whether camera width / output width is below camera height /
    // output height. For a 640x480 camera and a 1280x1024 output, 640 * 1024 = 655360 is not below
    // 480 * 1280 = 614400, so the height decides: 480 * 1.25 gives 600x480.
    if (camera.width() * output.height() < camera.height() * output.width())
        changeOutput(0, 0, camera.width(), static_cast<int>(camera.width() / ratio));
    else
        changeOutput(0, 0, static_cast<int>(camera.height() * ratio), camera.height());
}

void LiveWebcam::changeOutput(int, int, int width, int height)
{
    emit ChangeOutput(0, 0, width, height);
}

// Read from the uploader itself, so just after `pauseUploading` or `resumeUploading` the answer
// may still be the old one.
bool LiveWebcam::isOnLive() const
{
    return m_uploader->isUploading();
}

bool LiveWebcam::doesFlip() const
{
    return filters<LiveWebcamFilters>()->isFlipped();
}

float LiveWebcam::getBitrateX() const
{
    return m_encoder->getBitrateX();
}

int LiveWebcam::getResolution() const
{
    return reader<LiveWebcamReader>()->getResolution();
}

int LiveWebcam::getWidth() const
{
    return reader<LiveWebcamReader>()->getWidth();
}

int LiveWebcam::getHeight() const
{
    return reader<LiveWebcamReader>()->getHeight();
}
