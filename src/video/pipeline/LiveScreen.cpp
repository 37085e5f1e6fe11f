/*
 * Extends the base pipeline of reader, decoder and filters by an encoder and an uploader: signals
 * carry the filtered frames to the encoder and its packets on to the uploader. A new bitrate
 * reaches the encoder as a signal too, while the getter asks the encoder directly.
 */
#include "video/pipeline/LiveScreen.h"

#include "video/capture/ScreenReaders.h"
#include "video/codec/LiveEncoders.h"
#include "video/filter/LiveFilters.h"
#include "video/transport/VideoUploader.h"

#include <QDebug>

namespace {

constexpr int kFps = 6;

} // namespace

LiveScreen::LiveScreen(int senderId, int x, int y, int width, int height, float bitrateX)
    : VideoSource(makeWorker<LiveScreenReader>(kFps, VideoReader::AudioSync::Off),
                  makeWorker<LiveScreenFilters>(QPoint(x, y), QSize(width, height)), "the screen")
    , m_encoder(makeWorker<LiveScreenEncoder>(kFps, kFps, bitrateX))
    , m_uploader(makeWorker<LiveScreenUploader>(senderId, true))
{
    connectPipeline();
}

LiveScreen::~LiveScreen()
{
    qDebug("LiveScreen::~LiveScreen");
}

void LiveScreen::connectPipeline()
{
    connect(this, &LiveScreen::SetBitrateX, m_encoder.get(), &VideoEncoder::setBitrateX);
    connect(filters(), &VideoFilters::frameToEncodeGot, m_encoder.get(), &VideoEncoder::process);
    connect(m_encoder.get(), &VideoEncoder::packetGot, m_uploader.get(), &VideoUploader::process);

    // Unlike `forwardFailure`, this drops the code that the stage gave, so the owner learns that
    // the encoder or uploader failed, but not with which code.
    const auto failWithoutCode = [this] { emit failed(); };
    connect(m_encoder.get(), &Worker::failed, this, failWithoutCode);
    connect(m_uploader.get(), &Worker::failed, this, failWithoutCode);
}

void LiveScreen::windDown()
{
    VideoSource::windDown();
    m_uploader->windDown();
}

float LiveScreen::getBitrateX() const
{
    return m_encoder->getBitrateX();
}
