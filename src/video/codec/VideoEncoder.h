#pragma once

#include "core/NewestOnly.h"
#include "core/Worker.h"
#include "video/VideoCodecContext.h"
#include "video/VideoFrame.h"
#include "video/VideoPacket.h"

#include <atomic>
#include <optional>

/// Encodes the newest waiting YUV420P picture as H.264. Opens at the first picture, and again whenever the
/// size or the bitrate changes; raises `failed` once for each size and bitrate that it can't open for, and
/// drops their pictures.
/// Its slots run on its own thread.
class VideoEncoder : public Worker {
    Q_OBJECT

public:
    ~VideoEncoder() override;

    /// The bitrate multiplier. Any thread.
    float getBitrateX() const { return m_bitrateX; }

public slots:
    void process(const VideoFrame& vf);

    /// Takes effect at the next picture.
    void setBitrateX(float times);

    /// Ends the stream: encodes the waiting picture, hands out all that the codec still holds and emits
    /// `flushed`. Later pictures are ignored.
    void flush();

signals:
    /// Comes before the first packet of each opening.
    void codecChanged(const VideoEncodeCodecContext& c);
    void packetGot(const VideoPacket& vp);
    void flushed();

protected:
    /// Time stamps count in units of 1 / `timeBaseDenominator` seconds.
    VideoEncoder(int fps, int timeBaseDenominator, float bitrateX);

    /// Sets what a kind of stream needs beyond its size, time base and bitrate.
    virtual void configure(AVCodecContext& context) const = 0;

    /// In bits per second, the multiplier included.
    virtual double bitrateFor(int width, int height) const = 0;

    static void setTuning(AVCodecContext& context, const char* tune, const char* preset);
    int fps() const { return m_fps; }

private:
    /// What a context is opened for.
    struct Opening {
        int width = 0;
        int height = 0;
        int64_t bitrate = 0; ///< Bits per second.

        bool operator==(const Opening&) const = default;
    };

    void encode(AVFrame& picture);
    bool prepareFor(int width, int height);
    ff::CodecContext openEncoder(int width, int height) const;
    void setupCodecContext(int width, int height, AVCodecContext& context) const;
    void drainAndClose();
    void feed(const AVFrame* picture);

    const int m_fps;
    const int m_timeBaseDenominator;
    std::atomic<float> m_bitrateX;
    NewestOnly<VideoFrame> m_input;
    ff::CodecContext m_context;
    std::optional<Opening> m_opening; ///< The last one tried: `m_context`'s, or one refused when it is null.
    bool m_flushed = false;
};
