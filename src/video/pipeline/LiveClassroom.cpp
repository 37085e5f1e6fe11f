/*
 * Connects the workers of a recording: the window's reader, the layout filters and the encoder,
 * whose packets leave as this object's signals. An optional second branch, a screen reader with
 * its decoder, feeds the same filters. Both its workers are made and dropped together, so the
 * reader's pointer alone tells whether the overlay is open. A flush takes the same path as the
 * pictures, through the filters and then the encoder.
 */
#include "video/pipeline/LiveClassroom.h"

#include "ZavFFmpeg.h"
#include "video/capture/ScreenReaders.h"
#include "video/codec/CompressedSignalVideoDecoder.h"
#include "video/codec/WindowCaptureEncoder.h"
#include "video/filter/LiveClassroomFilters.h"

#include <QDebug>

namespace {

constexpr int kFps = PictureClock::kFps;

} // namespace

// The other two constructors delegate to this one. The filters must be LiveClassroomFilters, since
// connectPipeline asks for that type.
LiveClassroom::LiveClassroom(const QString& source, const QString& resolution, float bitrateX,
                             WorkerPtr<VideoFilters> filters)
    : VideoSource(makeWorker<WindowCapturerReader>(source, kFps, VideoReader::AudioSync::On),
                  std::move(filters), "the classroom's window")
    , m_encoder(makeWorker<WindowCaptureEncoder>(kFps, kFps, baseBitrateFor(resolution), bitrateX))
{
    ZavFFmpeg::registerAll();
    connectPipeline();
}

LiveClassroom::LiveClassroom(const QString& source, bool watermark, const QString& logoPath,
                             const QString& logoDigest, int x, int y, int width, int height,
                             const QString& resolution, float bitrateX)
    : LiveClassroom(source, resolution, bitrateX,
                    makeWorker<LiveClassroomFilters>(outputWidthFor(resolution), watermark,
                                                     LogoInfo(logoPath, logoDigest), QPoint(x, y),
                                                     QSize(width, height)))
{
    // The filters have the rectangle from their constructor, so only the branch is connected here.
    // Its reader waits for the Start signal.
    connectScreenInput();
}

LiveClassroom::LiveClassroom(const QString& source, bool watermark, const QString& logoPath,
                             const QString& logoDigest, const QString& resolution, float bitrateX)
    : LiveClassroom(source, resolution, bitrateX,
                    makeWorker<LiveClassroomFilters>(outputWidthFor(resolution), watermark,
                                                     LogoInfo(logoPath, logoDigest)))
{
}

LiveClassroom::~LiveClassroom()
{
    qDebug("LiveClassroom::~LiveClassroom");
}

int LiveClassroom::outputWidthFor(const QString& resolution)
{
    // Any other name, even an empty one, gives the smaller width, and likewise the lower bitrate
    // below.
    return resolution == "hd1080" ? 1920 : 1280;
}

int LiveClassroom::baseBitrateFor(const QString& resolution)
{
    return resolution == "hd1080" ? 400'000 : 200'000;
}

void LiveClassroom::connectPipeline()
{
    auto* const layout = filters<LiveClassroomFilters>();
    connect(layout, &VideoFilters::frameToEncodeGot, m_encoder.get(), &VideoEncoder::process);
    // The encoder is flushed only once the filters have put out their waiting pictures; flushing
    // it directly could cut off the last ones.
    connect(layout, &LiveClassroomFilters::flushed, m_encoder.get(), &VideoEncoder::flush);

    connect(reader(), &VideoReader::firstVPktTimeStamp, this, &LiveClassroom::firstVPktTimeStamp);
    connect(m_encoder.get(), &VideoEncoder::codecChanged, this, &LiveClassroom::encoderOpened);
    connect(m_encoder.get(), &VideoEncoder::packetGot, this, &LiveClassroom::packetGot);
    connect(m_encoder.get(), &VideoEncoder::flushed, this, &LiveClassroom::flushed);
    forwardFailure(m_encoder.get());
}

void LiveClassroom::connectScreenInput()
{
    m_screenDecoder = makeWorker<CompressedSignalVideoDecoder>("the classroom's screen");
    m_screenReader = makeWorker<LiveScreenReader>(kFps, VideoReader::AudioSync::On);

    auto* const layout = filters<LiveClassroomFilters>();
    connect(this, &VideoSource::Start, m_screenReader.get(), &VideoReader::start);
    connect(m_screenReader.get(), &VideoReader::ready, m_screenDecoder.get(), &VideoDecoder::changeInput);
    // The decoder takes the stream's parameters from this signal, while the filters take just the
    // frame rate, which sets how long a screen picture counts as fresh.
    connect(m_screenReader.get(), &VideoReader::ready, layout, &LiveClassroomFilters::changeScreenInput);
    connect(m_screenReader.get(), &VideoReader::packetGot, m_screenDecoder.get(), &VideoDecoder::process);
    // The lambda adds input number 1; through the plain process slot these pictures would pass for
    // the classroom's. With the layout as context, it runs on the layout's thread.
    connect(m_screenDecoder.get(), &VideoDecoder::decoded, layout,
            [layout](const VideoFrame& picture) { layout->processComplex(picture, 1); });
    forwardFailure(m_screenReader.get());
    forwardFailure(m_screenDecoder.get());
}

void LiveClassroom::disconnectScreenInput()
{
    m_screenReader->disconnect(this);
    m_screenDecoder->disconnect(filters());
    m_screenReader.reset();
    m_screenDecoder.reset();
}

int LiveClassroom::changeRecordMode(const QString& mode)
{
    emit reader<WindowCapturerReader>()->changeRecordMode(mode);
    return 0;
}

void LiveClassroom::openScreen(int x, int y, int width, int height)
{
    // A second call changes nothing, not even the rectangle; resizeScreen does that.
    if (m_screenReader)
        return;
    // The order matters: resizeScreen ignores calls until the reader exists, and the filters drop
    // screen pictures until they have a rectangle, so the reader starts last.
    connectScreenInput();
    resizeScreen(x, y, width, height);
    m_screenReader->start();
}

void LiveClassroom::resizeScreen(int x, int y, int width, int height)
{
    // With a rectangle but no reader, the filters could hold back the recording's first picture
    // for a screen picture that does not come.
    if (m_screenReader)
        emit ChangeOutput(x, y, width, height);
}

void LiveClassroom::closeScreen()
{
    if (!m_screenReader)
        return;
    disconnectScreenInput();
    // Rounding turns the size of -1 into -2, which is still empty. The filters then drop the
    // screen picture they hold and ignore later ones, so a late arrival cannot bring the overlay
    // back.
    emit ChangeOutput(-1, -1, -1, -1);
}

void LiveClassroom::flush()
{
    // The reader is not waited for: it may hang in a display that does not answer.
    pause();
    // The end of the work is told by the flushed signal, not by the return of this call.
    QMetaObject::invokeMethod(filters<LiveClassroomFilters>(), &LiveClassroomFilters::flush);
}
