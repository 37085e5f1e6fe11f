#pragma once

#include "core/FFmpeg.h"

#include <QString>

#include <span>

/// An opened audio file, and the first stream of sound in it. Each failure to open is logged.
class AudioInput {
public:
    /// `interrupt` lets another thread end a read that blocks.
    explicit AudioInput(AVIOInterruptCB interrupt = {});
    Q_DISABLE_COPY_MOVE(AudioInput)

    /// Opens whatever FFmpeg can.
    bool openUrl(const QString& url);
    /// Reads `bytes`, which must outlive this object, and never anything that they name.
    bool openMemory(std::span<const char> bytes);

    // Only once opened.
    const AVCodecParameters& codecParameters() const { return *m_stream->codecpar; }
    AVRational timeBase() const { return m_stream->time_base; }
    /// 0 when unknown.
    int durationMs() const;
    /// The sound's next packet. False at its end, and after an error.
    bool read(AVPacket& packet);

private:
    bool open(const char* url, ff::Dictionary& options, const char* logName);

    static int read_packet(void* opaque, uint8_t* destination, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    const AVIOInterruptCB m_interrupt;
    std::span<const char> m_bytes;
    size_t m_position = 0; ///< In `m_bytes`.
    ff::CustomIo m_io;
    ff::InputContext m_context;
    const AVStream* m_stream = nullptr;
};
