#pragma once

#include <QColor>
#include <QImage>

#include <vector>

/// Every picture of a media file or a raw H.264 stream, in order, decoded by the ffmpeg program. All are
/// scaled to `size`, or else to the size of the first. Throws on any decoding error.
std::vector<QImage> decodePictures(const QString& path, QSize size = {});

/// Whether a pixel has about this colour, allowing for what scaling and encoding do to it. False for a point
/// outside the image.
bool hasColour(const QImage& image, QPoint point, const QColor& colour, int tolerance = 40);

/// Makes the virtual camera show a still picture, kept in `directory`, `fps` times a second.
void showOnVirtualCamera(const QImage& image, const QString& directory, int fps = 15);

/// A picture whose left and right halves have these colours.
QImage twoColourImage(QSize size, const QColor& left, const QColor& right);
