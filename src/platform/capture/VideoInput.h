#pragma once

#include "platform/Handle.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

using InputOptions = std::map<std::string, std::string>;

/// An open source of video packets. Belongs to the thread that opened it.
class VideoInput {
public:
    struct Stream {
        const AVCodecParameters* parameters = nullptr; ///< Owned by the input.
        int fps = 0;                                   ///< 0 when the input does not say.
    };

    virtual ~VideoInput() = default;

    /// Reads ahead to learn what the input holds. A device knows that as soon as it is open.
    virtual bool findStreamInfo() { return true; }

    /// The first video stream, if there is one.
    virtual std::optional<Stream> videoStream() const = 0;

    /// Fills an empty packet and returns 0, or returns an FFmpeg error. AVERROR(EAGAIN) means "nothing yet".
    virtual int read(AVPacket& packet) = 0;

    /// How long to wait after AVERROR(EAGAIN).
    virtual std::chrono::milliseconds retryDelay() const { return std::chrono::milliseconds(100); }
};

/// An input that one of FFmpeg's demuxers or devices reads.
class DemuxedInput : public VideoInput {
public:
    using Context = Handle<AVFormatContext, avformat_close_input>;

    /// Opens `url` without blocking reads, or returns null. A null `format` is guessed from the bytes.
    static Context open(const char* format, const std::string& url, const InputOptions& options = {},
                        AVIOInterruptCB interrupt = {});

    /// Takes a context that `avformat_open_input` has opened.
    explicit DemuxedInput(Context context);

    bool findStreamInfo() override;
    std::optional<Stream> videoStream() const override;

    /// A failure that left no error on the I/O context counts as "nothing yet": more bytes may come.
    int read(AVPacket& packet) override;

private:
    const Context m_context;
};
