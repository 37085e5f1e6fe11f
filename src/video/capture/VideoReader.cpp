/*
 * Drives an input by signals and a single-shot timer on the worker's event loop. A posted open
 * emits opened for findStream, which emits ready with the codec parameters, and process then
 * starts the timer. Each readPacket reads once and rearms the timer, so the loop ends when a call
 * returns without doing so. The input is null before opening and after close or a failed reopen.
 */
#include "video/capture/VideoReader.h"

#include "core/Clock.h"

#include <QDebug>
#include <QScopeGuard>

VideoReader::VideoReader(AudioSync audioSync)
    : Worker("VideoReader", "Quitting...")
{
    if (audioSync == AudioSync::On)
        m_pictureClock.emplace();

    m_nextRead.setSingleShot(true);
    m_nextRead.setTimerType(Qt::PreciseTimer);
    adopt(m_nextRead);
    connect(&m_nextRead, &QTimer::timeout, this, &VideoReader::readPacket);
    connect(this, &VideoReader::opened, this, &VideoReader::findStream);
    // Queued, so process runs from the event loop, after the emit in findStream has returned.
    connect(this, &VideoReader::ready, this, &VideoReader::process, Qt::QueuedConnection);
}

VideoReader::~VideoReader()
{
    qDebug("VideoReader::~VideoReader()");
}

void VideoReader::start()
{
    qDebug("[VideoReader] Starting...");
    post([this] {
        if (!std::exchange(m_started, true) && !isStopping())
            open();
    });
}

void VideoReader::quit()
{
    close();
    Worker::quit();
}

void VideoReader::open()
{
    qDebug("[VideoReader] Opening...");
    if (!reopen()) {
        qDebug("[VideoReader] Failed to open.");
        emit failed(ZavErrorInputOpen);
        return;
    }
    qDebug("[VideoReader] File opened.");
    emit opened();
}

bool VideoReader::reopen()
{
    // The old input is released before the new one is opened, so this reader does not hold both at
    // once.
    if (m_input)
        close();
    m_input = openInput();
    return m_input != nullptr;
}

void VideoReader::close()
{
    qDebug("[VideoReader] Closing video...");
    m_input.reset();
}

void VideoReader::findStream()
{
    qDebug("[VideoReader] Find stream info...");
    if (!findStreamInfo(*m_input)) {
        qWarning("[VideoReader] Failed to find stream information.");
        emit failed(ZavErrorNoStreamInfo);
        return;
    }

    qDebug("[VideoReader] Find video stream...");
    const auto stream = videoStream();
    if (!stream) {
        qWarning("[VideoReader] Failed to find video stream.");
        emit failed(ZavErrorNoVideoStream);
        return;
    }

    qDebug("[VideoReader] Ready to retrieve data from file.");
    emit ready(VideoDecodeCodecContext(stream->parameters), outputFps());
}

bool VideoReader::findStreamInfo(VideoInput& input)
{
    const bool found = input.findStreamInfo();
    if (!found)
        qWarning("avformat_find_stream_info failed");
    return found;
}

std::optional<VideoInput::Stream> VideoReader::videoStream() const
{
    return m_input ? m_input->videoStream() : std::nullopt;
}

int VideoReader::fps() const
{
    return videoStream().value_or(VideoInput::Stream()).fps;
}

bool VideoReader::skipPacket(int64_t)
{
    return m_paused;
}

void VideoReader::process()
{
    qDebug("[VideoReader::process] Starting the reading loop...");
    disconnect(this, &VideoReader::ready, this, &VideoReader::process);
    m_nextRead.start(0);
}

void VideoReader::readPacket()
{
    if (isStopping())
        return;
    if (!m_input) {
        qDebug("[VideoReader::process] inputFormatCtx is failed!");
        return;
    }

    const int result = m_input->read(*m_packet);
    const auto release = qScopeGuard([this] { av_packet_unref(m_packet.get()); });
    // Nothing to read yet is no failure: the timer waits as long as the input asks, and the packet
    // index stays put.
    if (result == AVERROR(EAGAIN)) {
        m_nextRead.start(m_input->retryDelay());
        return;
    }
    if (result < 0) {
        if (!isStopping())
            emit failed(ZavErrorRead);
        return;
    }

    if (const auto timeStamp = nextTimeStamp()) {
        m_packet->pts = *timeStamp;
        ++m_packetsHandedOn;
        emit packetGot(VideoPacket(*m_packet));
    }
    m_nextRead.start(0);
}

/// Empty for a packet that is to be dropped.
std::optional<int64_t> VideoReader::nextTimeStamp()
{
    const bool skip = skipPacket(++m_packetIndex);
    // Without a clock the stamp is the count of packets handed on, so drops leave no gap: if the
    // third packet is skipped, the fourth gets stamp 2.
    if (!m_pictureClock)
        return skip ? std::nullopt : std::optional(m_packetsHandedOn);

    const int64_t nowUs = Clock::nowUs();
    if (skip) {
        // Moves the clock's last time along, so the dropped span is not added: with the last drop
        // at 12 s and the next picture at 12.1 s, only 0.1 s counts.
        m_pictureClock->skipTo(nowUs);
        return std::nullopt;
    }
    // Goes out ahead of the first packet: one captured at 5,000,000 us announces 4,900,000.
    if (m_packetsHandedOn == 0)
        emit firstVPktTimeStamp(nowUs - kFirstTimeStampLeadUs);
    return m_pictureClock->stamp(nowUs, PlayoutClock::instance().getPlayoutClock());
}
