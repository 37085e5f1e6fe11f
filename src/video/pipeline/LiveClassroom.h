#pragma once

#include "video/VideoCodecContext.h"
#include "video/VideoPacket.h"
#include "video/pipeline/VideoSource.h"

#include <QString>

#include <cstdint>

class LiveScreenReader;
class VideoEncoder;

/// The video of a classroom recording: a window or a rectangle of the desktop, with an optional logo and an
/// optional overlay of the shared screen, as H.264 at 15 pictures a second.
///
/// Whatever happens to the source and the overlay, the stream keeps the size of its first picture, so the
/// encoder opens once. A packet with the time stamp n shows the screen as it was n/15 s after
/// `firstVPktTimeStamp` + `VideoReader::kFirstTimeStampLeadUs`. Stamps may leave gaps, at the start too.
///
/// Every operation returns at once and belongs to the owner's thread. Signals come from this object's own.
class LiveClassroom : public VideoSource {
    Q_OBJECT

public:
    /// `source` is "window_TITLE" or "desktop_X_Y_WIDTH_HEIGHT". The rectangle is the overlay's.
    LiveClassroom(const QString& source, bool watermark, const QString& logoPath, const QString& logoDigest,
                  int x, int y, int width, int height, const QString& resolution, float bitrateX);

    /// Starts with the overlay closed.
    LiveClassroom(const QString& source, bool watermark, const QString& logoPath, const QString& logoDigest,
                  const QString& resolution, float bitrateX);
    ~LiveClassroom() override;

    static int outputWidthFor(const QString& resolution);
    static int baseBitrateFor(const QString& resolution);

    /// Switches to another source. Returns 0; one that can't be captured gives `failed` later.
    int changeRecordMode(const QString& mode);

public slots:
    void openScreen(int x, int y, int width, int height);
    void resizeScreen(int x, int y, int width, int height);
    void closeScreen();

    /// Ends the stream: the pictures still under way come out as packets, and then comes `flushed`. It does
    /// so in any state: before the start, after a failure, and while the display does not answer.
    void flush();

signals:
    void encoderOpened(const VideoEncodeCodecContext& c);
    void packetGot(const VideoPacket& vp);
    void firstVPktTimeStamp(uint64_t timeStamp);

    /// No packet follows.
    void flushed();

private:
    LiveClassroom(const QString& source, const QString& resolution, float bitrateX,
                  WorkerPtr<VideoFilters> filters);

    void connectPipeline();
    void connectScreenInput();
    void disconnectScreenInput();

    const WorkerPtr<VideoEncoder> m_encoder;
    WorkerPtr<VideoDecoder> m_screenDecoder;    ///< Null while the overlay is closed.
    WorkerPtr<LiveScreenReader> m_screenReader; ///< Likewise.
};
