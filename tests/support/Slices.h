#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <span>

// Video slices as a peer sees them: written from the wire format alone, not with the engine's code.

struct SliceHeader {
    uint32_t seq = 0;
    uint16_t count = 1;
    uint16_t index = 0;
    uint16_t sliceSize = 1200;
};

QByteArray makeSlice(const SliceHeader& header, const QByteArray& payload);
SliceHeader headerOf(const QByteArray& slice);
QList<QByteArray> sliceFrame(uint32_t seq, int fps, const QByteArray& accessUnit);

/// The H.264 stream that whole frames' slices carry.
QByteArray joinSlices(const QList<QByteArray>& slices);

/// Access units of `bytes` bytes that pass for a key frame and for another, though they don't decode.
QByteArray keyUnit(int bytes = 100);
QByteArray deltaUnit(int bytes = 100);

std::span<const uint8_t> bytesOf(const QByteArray& bytes);

/// Takes what the engine sends through both video callbacks while it exists. One at a time.
class SentSlices {
public:
    /// Gives the host's answer to one send. Called on the uploader's thread.
    using Network = std::function<int(const QByteArray& slice)>;

    explicit SentSlices(Network network = [](const QByteArray&) { return 0; });
    ~SentSlices();
    Q_DISABLE_COPY_MOVE(SentSlices)

    QList<QByteArray> webcam(int senderId) const;
    QList<QByteArray> screen(int senderId) const;
};
