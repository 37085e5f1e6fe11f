#include "recording/output/IndexFirst.h"

#include "platform/DiskReservation.h"
#include "platform/UnnamedFile.h"
#include "recording/output/Muxer.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>

#include <optional>
#include <span>

namespace {

/// What the copy's index may take beyond the fragments' own: a little for each stream.
constexpr int64_t kSpareBytes = 16 * 1024;

ff::InputContext openInput(const QString& path)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, qUtf8Printable(path), nullptr, nullptr) < 0)
        return nullptr;
    return ff::InputContext(input);
}

/// Returns whether every packet reached the copy.
bool copyPackets(AVFormatContext& input, Muxer& copy)
{
    const ff::Packet packet(av_packet_alloc());
    int result = 0;
    while ((result = av_read_frame(&input, packet.get())) >= 0) {
        result = copy.write(*packet);
        av_packet_unref(packet.get());
        if (result < 0)
            break;
    }
    return result == AVERROR_EOF;
}

/// `name` is the one that chose the container.
bool copyIndexFirst(const QString& path, const QString& name, const QString& copyPath)
{
    const ff::InputContext input = openInput(path);
    const AVOutputFormat* const format = av_guess_format(nullptr, qUtf8Printable(name), nullptr);
    if (!input || !format)
        return false;

    Muxer copy(copyPath, format->name);
    for (const AVStream* stream : std::span(input->streams, input->nb_streams)) {
        if (!copy.addStream(*stream->codecpar, stream->time_base))
            return false;
    }
    ff::Dictionary options{{"movflags", "faststart"}, {"flush_packets", "0"}};
    if (!copy.isValid() || !copy.open(options))
        return false;

    // A disk that is full would have the copy fail half-way, and leave little room for anyone else.
    std::optional<DiskReservation> room(std::in_place, copyPath);
    if (!room->reserve(QFileInfo(path).size() + kSpareBytes)) {
        qWarning() << "No room to put the index first in" << path;
        return false;
    }
    const bool isCopied = copyPackets(*input, copy) && copy.finish();
    room.reset();
    return isCopied;
}

} // namespace

bool putIndexFirst(const QString& path)
{
    QElapsedTimer timer;
    timer.start();

    // A link stays a link.
    const QFileInfo file(QFileInfo(path).canonicalFilePath());

    // Beside the file, so that it takes its place by a rename, and nameless until then.
    UnnamedFile copy(file.absoluteFilePath());
    if (!copy.isOpen()) {
        qWarning() << "Could not make a file beside" << path;
        return false;
    }
    if (!copyIndexFirst(file.filePath(), path, copy.path())) {
        qWarning() << "Could not put the index first in" << path << "; it stays in fragments";
        return false;
    }
    if (!copy.replaceTarget())
        return false;
    qInfo() << "Put the index first in" << path << "in" << timer.elapsed() << "ms";
    return true;
}
