/*
 * Builds and takes apart video slices, and records those that the engine sends. The callbacks
 * registered by SentSlices lead to take(), which files a copy by kind and sender in one
 * process-wide outbox and returns the network function's answer. The outbox's mutex guards both
 * the network and the slices.
 */
#include "support/Slices.h"

#include "ZavMediaProtocol.h"

#include <QDataStream>

#include <map>
#include <mutex>

namespace {

constexpr int kHeaderBytes = 12;

enum class Kind { Webcam, Screen };

struct Outbox {
    std::mutex mutex;
    SentSlices::Network network;
    std::map<std::pair<Kind, int>, QList<QByteArray>> slices;
};

/// Never destroyed: an uploader may still be sending while the process ends.
Outbox& outbox()
{
    static auto* const outbox = new Outbox;
    return *outbox;
}

// One instance per kind, since the callback's arguments don't tell webcam from screen. Without a
// network, it keeps nothing and returns -1.
template <Kind kind>
int take(int senderId, const char* data, unsigned int length)
{
    const std::lock_guard lock(outbox().mutex);
    if (!outbox().network)
        return -1;
    const QByteArray slice(data, static_cast<int>(length));
    outbox().slices[{kind, senderId}].append(slice);
    // Runs under the lock, so a network function must not call webcam() or screen().
    return outbox().network(slice);
}

QList<QByteArray> taken(Kind kind, int senderId)
{
    const std::lock_guard lock(outbox().mutex);
    return outbox().slices[{kind, senderId}];
}

void useNetwork(SentSlices::Network network)
{
    const std::lock_guard lock(outbox().mutex);
    outbox().network = std::move(network);
    // Each SentSlices starts with no slices from the one before.
    outbox().slices.clear();
}

} // namespace

QByteArray makeSlice(const SliceHeader& header, const QByteArray& payload)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // The fields take 4 + 2 + 2 + 2 + 2 bytes, which is kHeaderBytes. The payload is appended
    // separately because QDataStream would put a length before it.
    stream << header.seq << header.count << header.index << header.sliceSize << uint16_t(payload.size());
    return bytes + payload;
}

SliceHeader headerOf(const QByteArray& slice)
{
    SliceHeader header;
    QDataStream stream(slice);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream >> header.seq >> header.count >> header.index >> header.sliceSize;
    return header;
}

QList<QByteArray> sliceFrame(uint32_t seq, int fps, const QByteArray& accessUnit)
{
    const QByteArray buffer = static_cast<char>(fps) + accessUnit;
    SliceHeader header{seq};
    // Rounds up. A unit of 2500 bytes makes 2501 with the fps byte, hence 3 slices of 1200, 1200
    // and 101 bytes.
    header.count = (buffer.size() + header.sliceSize - 1) / header.sliceSize;

    QList<QByteArray> slices;
    for (; header.index < header.count; ++header.index)
        slices.append(makeSlice(header, buffer.mid(header.index * header.sliceSize, header.sliceSize)));
    return slices;
}

QByteArray joinSlices(const QList<QByteArray>& slices)
{
    QByteArray stream;
    QByteArray frameBuffer;
    for (const QByteArray& slice : slices) {
        frameBuffer += slice.mid(kHeaderBytes);
        // The last slice completes the frame, whose first byte, the fps, is not part of the
        // stream. Slices must come in order, and a frame still unfinished at the end is left out.
        if (headerOf(slice).index + 1 == headerOf(slice).count)
            stream += std::exchange(frameBuffer, {}).mid(1);
    }
    return stream;
}

QByteArray keyUnit(int bytes)
{
    // Pads but does not cut: fewer than 5 `bytes` still give the 5 at the start.
    return QByteArray::fromHex("0000000165").leftJustified(bytes, 'k');
}

QByteArray deltaUnit(int bytes)
{
    return QByteArray::fromHex("0000000141").leftJustified(bytes, 'd');
}

std::span<const uint8_t> bytesOf(const QByteArray& bytes)
{
    // A view, valid while the array lives unchanged.
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

SentSlices::SentSlices(Network network)
{
    useNetwork(std::move(network));
    ZavMediaProtocol::setSendWebcamVideoCallback(take<Kind::Webcam>);
    ZavMediaProtocol::setSendScreenVideoCallback(take<Kind::Screen>);
}

SentSlices::~SentSlices()
{
    // The callbacks stay registered; later sends get -1 from take().
    useNetwork(nullptr);
}

QList<QByteArray> SentSlices::webcam(int senderId) const
{
    return taken(Kind::Webcam, senderId);
}

QList<QByteArray> SentSlices::screen(int senderId) const
{
    return taken(Kind::Screen, senderId);
}
