#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include <vector>

/// A moving test picture that the ffmpeg program has encoded as H.264 and decoded again, as a peer would.
struct Clip {
    static constexpr int kKeyFrameInterval = 10;

    Clip(QSize size, int frames, const QString& pixelFormat = "yuv420p");

    /// The index of the picture that `image` shows; -1 when it shows none of them.
    int indexOf(const QImage& image) const;

    QList<QByteArray> accessUnits;
    std::vector<QImage> pictures;
};

/// The mean difference of a colour component, from 0 to 255; 255 when the sizes differ.
double differenceOf(const QImage& a, const QImage& b);
