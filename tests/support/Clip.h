#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include <vector>

/// A moving test picture that the ffmpeg program has encoded as H.264 and decoded again, as a peer would.
/// Like our own senders' streams, it gives no aspect ratio.
struct Clip {
    static constexpr int kKeyFrameInterval = 10;

    /// As the engine's own senders encode: one slice a picture, no B frames.
    static constexpr const char* kOneSlice = "-tune zerolatency -threads 1";

    /// `encoder` holds the ffmpeg program's options for libx264 beyond the size, the format, the quality and
    /// the key frame interval, which it may set anew. The test picture moves as if filmed at `pace` frames a
    /// second: the higher, the more each picture has in common with those around it.
    Clip(QSize size, int frames, const QString& pixelFormat = "yuv420p", const QString& encoder = kOneSlice,
         int pace = 2);

    /// The index of the picture that `image` shows; -1 when it shows none of them.
    int indexOf(const QImage& image) const;

    QList<QByteArray> accessUnits;
    std::vector<QImage> pictures;
};

/// The same stream as other senders and relays pack it: each key frame's parameter sets in an access unit of
/// their own before it.
QList<QByteArray> withParameterSetsApart(const QList<QByteArray>& accessUnits);

/// Parameter sets only in the first access unit that has them.
QList<QByteArray> withParameterSetsOnlyFirst(const QList<QByteArray>& accessUnits);

/// From the `n`th key frame on (0 is the first), as a viewer who joins a running stream gets it.
QList<QByteArray> fromKeyFrame(const QList<QByteArray>& accessUnits, int n);

/// Whether an access unit holds a sequence parameter set or an IDR picture, as a sender's key frames do.
bool isKeyUnit(const QByteArray& accessUnit);

/// A key frame that a peer may send ahead of a stream of `kStallingKeyFrameSize`: parameter sets of its own,
/// then two pictures that end after their headers. After it, FFmpeg's decoder holds back every picture of a
/// stream of that size that gives no aspect ratio, since it waits for a picture that comes later than any of
/// theirs, and their own key frames do not end the wait.
constexpr QSize kStallingKeyFrameSize(64, 32);
QByteArray stallingKeyFrame();

/// The mean difference of a colour component, from 0 to 255; 255 when the sizes differ.
double differenceOf(const QImage& a, const QImage& b);
