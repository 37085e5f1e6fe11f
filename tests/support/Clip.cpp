#include "support/Clip.h"

#include "support/Pictures.h"
#include "support/Process.h"

#include <QTemporaryDir>

#include <algorithm>

Clip::Clip(QSize size, int frames, const QString& pixelFormat)
{
    const QTemporaryDir directory;
    const QString path = directory.filePath("clip.h264");
    const QString encode =
        "-v error -f lavfi -i testsrc2=320x240:rate=2 -vf scale=%1:%2,setsar=0 -frames:v %3 -pix_fmt %4 "
        "-preset veryfast -tune zerolatency -threads 1 -qp 20 -g %5 -sc_threshold 0 -aud 1";
    const QString options =
        encode.arg(size.width()).arg(size.height()).arg(frames).arg(pixelFormat).arg(kKeyFrameInterval);
    outputOf("ffmpeg", options.split(' ') << path);

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray stream = file.readAll();
    const QByteArray delimiter = QByteArray::fromHex("0000000109");
    for (int start = 0, end = 0; end >= 0; start = end) {
        end = stream.indexOf(delimiter, start + 1);
        accessUnits.append(stream.mid(start, end < 0 ? -1 : end - start));
    }
    pictures = decodePictures(path);
}

QByteArray stallingKeyFrame()
{
    return QByteArray::fromHex("000001 6764000aac7a91 000001 68ebc3 000001 658884 000001 658884");
}

int Clip::indexOf(const QImage& image) const
{
    QList<double> differences;
    for (const QImage& picture : pictures)
        differences.append(differenceOf(picture, image));
    const auto nearest = std::min_element(differences.begin(), differences.end());
    return *nearest < 5 ? static_cast<int>(nearest - differences.begin()) : -1;
}

double differenceOf(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;

    // A grid of samples that takes in the last column and the last line, where converters go wrong.
    constexpr int kStep = 5;
    double sum = 0;
    int count = 0;
    for (int y = a.height() - 1; y >= 0; y -= kStep) {
        for (int x = a.width() - 1; x >= 0; x -= kStep, count += 3) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / count;
}
