/*
 * Connects the stages so that packets go from the reader to the decoder and pictures on to the
 * filters, if there are any. The owner's calls reach the stages as signals, and their failures
 * come back through `failed`.
 */
#include "video/pipeline/VideoSource.h"

#include "video/VideoTypes.h"
#include "video/capture/VideoReader.h"
#include "video/codec/CompressedSignalVideoDecoder.h"
#include "video/filter/VideoFilters.h"

#include <QDebug>

VideoSource::VideoSource(WorkerPtr<VideoReader> reader, WorkerPtr<VideoDecoder> decoder,
                         WorkerPtr<VideoFilters> filters)
    : Worker("VideoSource", "Quitting...")
    , m_filters(std::move(filters))
    , m_decoder(std::move(decoder))
    , m_reader(std::move(reader))
{
    registerVideoTypes();
    connectPipeline();
}

VideoSource::VideoSource(WorkerPtr<VideoReader> reader, WorkerPtr<VideoFilters> filters,
                         const QString& stream)
    : VideoSource(std::move(reader), makeWorker<CompressedSignalVideoDecoder>(stream), std::move(filters))
{
}

VideoSource::VideoSource(Stages stages)
    : VideoSource(std::move(stages.reader), std::move(stages.decoder), nullptr)
{
}

VideoSource::~VideoSource()
{
    qDebug("VideoSource::~VideoSource");
}

void VideoSource::windDown()
{
    Worker::windDown();
    m_reader->windDown();
}

void VideoSource::stopFor(const QObject* owner)
{
    // The previewer's pictures go to the receiver without passing through this object, so cutting
    // this object's own connections would not stop them.
    if (m_previewer)
        m_previewer->disconnect(owner);
    Worker::stopFor(owner);
}

void VideoSource::connectPipeline()
{
    connect(this, &VideoSource::Start, reader(), &VideoReader::start);
    connect(this, &VideoSource::Pause, reader(), &VideoReader::pause);
    connect(this, &VideoSource::Resume, reader(), &VideoReader::resume);
    connect(reader(), &VideoReader::ready, m_decoder.get(), &VideoDecoder::changeInput);
    connect(reader(), &VideoReader::packetGot, m_decoder.get(), &VideoDecoder::process);
    forwardFailure(reader());
    forwardFailure(m_decoder.get());
    if (!m_filters)
        return;

    connect(this, &VideoSource::ChangeOutput, filters(), &VideoFilters::changeOutput);
    connect(reader(), &VideoReader::ready, filters(), &VideoFilters::changeInput);
    connect(m_decoder.get(), &VideoDecoder::decoded, filters(), &VideoFilters::process);
    forwardFailure(filters());
}

void VideoSource::forwardFailure(const Worker* stage)
{
    connect(stage, &Worker::failed, this, &Worker::failed);
}

void VideoSource::start()
{
    qDebug("[VideoSource] Starting...");
    emit Start();
    // With its connections gone, `Start` reaches nobody on a second call. This has to follow the
    // emit; a start that Qt has already queued for the reader still arrives.
    disconnect(this, &VideoSource::Start, nullptr, nullptr);
}

// Ignores the call unless a subclass overrides it to emit `ChangeOutput`, which the filters listen
// to.
void VideoSource::changeOutput(int, int, int, int) {}
