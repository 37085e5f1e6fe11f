#pragma once

#include "core/FFmpeg.h"

#include <vector>

/// One container on its way to a file or a server. If it got its header it gets its trailer, once.
/// One thread at a time.
class Muxer {
public:
    /// With no `formatName`, the container follows from `name`.
    Muxer(const QString& name, const char* formatName);
    ~Muxer();
    Q_DISABLE_COPY_MOVE(Muxer)

    /// False when there is no such container; only `finish` may be called then.
    bool isValid() const { return m_context != nullptr; }
    bool wantsGlobalHeader() const { return m_context->oformat->flags & AVFMT_GLOBALHEADER; }

    /// Whether the container is of the MP4 family, which holds its index at the end unless it is written in
    /// fragments.
    bool takesMovFlags() const;

    /// Streams are numbered in the order they are added. `timeBase` is that of the packets to come.
    bool addStream(const AVCodecParameters& parameters, AVRational timeBase);
    bool isVideo(int stream) const { return m_streams[stream].isVideo; }

    /// Opens the output and writes the header, with the container's `options`.
    bool open(ff::Dictionary& options, AVDictionary** ioOptions = nullptr, AVIOInterruptCB interrupt = {});

    /// Takes each stream's packets in order and interleaves the streams by time. Returns FFmpeg's result.
    int write(const AVPacket& packet);

    /// Returns whether the trailer is where it belongs.
    bool finish();

private:
    struct Stream {
        AVRational packetTimeBase;
        bool isVideo;
    };

    QString loggableName() const;

    Handle<AVFormatContext, avformat_free_context> m_context;
    std::vector<Stream> m_streams;
    ff::Packet m_packet{av_packet_alloc()};
    bool m_owesTrailer = false;
    bool m_hasTrailer = false;
};
