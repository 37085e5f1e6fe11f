#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include <vector>

/// A moving test picture that the ffmpeg program has encoded as H.264 and decoded again, as a peer would.
/// Like our own senders' streams, it gives no aspect ratio.
struct Clip {
    static constexpr int kKeyFrameInterval = 10;

    Clip(QSize size, int frames, const QString& pixelFormat = "yuv420p");

    /// The index of the picture that `image` shows; -1 when it shows none of them.
    int indexOf(const QImage& image) const;

    QList<QByteArray> accessUnits;
    std::vector<QImage> pictures;
};

/// A key frame that a peer may send ahead of a stream of `kStallingKeyFrameSize`: parameter sets of its own,
/// then two pictures that end after their headers. After it, FFmpeg's decoder holds back every picture of a
/// stream of that size that gives no aspect ratio, since it waits for a picture that comes later than any of
/// theirs, and their own key frames do not end the wait.
constexpr QSize kStallingKeyFrameSize(64, 32);
QByteArray stallingKeyFrame();

/// The mean difference of a colour component, from 0 to 255; 255 when the sizes differ.
double differenceOf(const QImage& a, const QImage& b);
