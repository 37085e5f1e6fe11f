/*
 * Makes H.264 test streams with the ffmpeg program, repacks them as other senders might, and
 * recognises their pictures. The constructor encodes a clip to a temporary file, cuts the stream
 * into access units and decodes the same file into reference pictures. The repacking functions
 * split access units into NAL units and regroup these without encoding anew. `indexOf` finds the
 * reference picture nearest to an image by the mean colour difference.
 */
#include "support/Clip.h"

#include "support/Pictures.h"
#include "support/Process.h"

#include <QTemporaryDir>

#include <algorithm>

Clip::Clip(QSize size, int frames, const QString& pixelFormat, const QString& encoder, int pace)
{
    const QTemporaryDir directory;
    const QString path = directory.filePath("clip.h264");
    // `-aud 1` puts a delimiter before each access unit, which the cutting below relies on. The
    // caller's options come last because ffmpeg lets a later option override an earlier one.
    const QString encode =
        "-v error -f lavfi -i testsrc2=320x240:rate=%1 -vf scale=%2:%3,setsar=0 -frames:v %4 -pix_fmt %5 "
        "-preset veryfast -qp 20 -g %6 -sc_threshold 0 -aud 1 %7";
    const QString options = encode.arg(pace)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(frames)
                                .arg(pixelFormat)
                                .arg(kKeyFrameInterval)
                                .arg(encoder);
    // The options are split at spaces, so no single value among them may contain one. The path is
    // added afterwards and is free of that limit.
    outputOf("ffmpeg", options.split(' ', Qt::SkipEmptyParts) << path);

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray stream = file.readAll();
    // A start code of four bytes and the header byte of an access unit delimiter, NAL type 9.
    const QByteArray delimiter = QByteArray::fromHex("0000000109");
    for (int start = 0, end = 0; end >= 0; start = end) {
        // Searching from `start + 1` skips the delimiter that begins the current unit. When no
        // other follows, `end` is -1, the rest of the stream becomes the last unit and the loop
        // ends.
        end = stream.indexOf(delimiter, start + 1);
        accessUnits.append(stream.mid(start, end < 0 ? -1 : end - start));
    }
    pictures = decodePictures(path);
}

namespace {

enum NalType { kIdrSlice = 5, kSequenceParameterSet = 7, kPictureParameterSet = 8 };

/// The NAL units of an access unit, each with a start code of four bytes.
QList<QByteArray> nalUnitsOf(const QByteArray& accessUnit)
{
    const QByteArray startCode = QByteArray::fromHex("000001");
    QList<QByteArray> units;
    for (int start = accessUnit.indexOf(startCode); start >= 0;) {
        int end = accessUnit.indexOf(startCode, start + startCode.size());
        const int next = end;
        // Zeros before a start code belong to its four-byte form or are padding, not to this unit.
        // In 00 00 00 01 67 AA 00 00 00 01 68, the next code is found at 7 and `end` moves back to
        // 6. `next` keeps the 7, so that the search goes on from the code itself.
        while (end > start && end >= 0 && accessUnit[end - 1] == '\0')
            --end;
        // The match covers three bytes of the start code; the zero in front makes it four,
        // whichever form the stream used.
        units.append('\0' + accessUnit.mid(start, end < 0 ? -1 : end - start));
        start = next;
    }
    return units;
}

int typeOf(const QByteArray& nalUnit)
{
    // Byte 4 follows the four-byte start code that `nalUnitsOf` guarantees. Its low five bits are
    // the type: 0x67 gives 7, and 0x65 gives 5.
    return nalUnit[4] & 0x1F;
}

bool isParameterSet(const QByteArray& nalUnit)
{
    return typeOf(nalUnit) == kSequenceParameterSet || typeOf(nalUnit) == kPictureParameterSet;
}

/// The parameter sets of an access unit, and the rest.
std::pair<QByteArray, QByteArray> splitParameterSets(const QByteArray& accessUnit)
{
    std::pair<QByteArray, QByteArray> parts;
    for (const QByteArray& unit : nalUnitsOf(accessUnit))
        (isParameterSet(unit) ? parts.first : parts.second) += unit;
    return parts;
}

} // namespace

QList<QByteArray> withParameterSetsApart(const QList<QByteArray>& accessUnits)
{
    const QByteArray delimiter = QByteArray::fromHex("0000000910");
    QList<QByteArray> apart;
    for (const QByteArray& unit : accessUnits) {
        const auto [parameterSets, rest] = splitParameterSets(unit);
        // The original delimiter stays in `rest`, so the new access unit needs one of its own.
        if (!parameterSets.isEmpty())
            apart.append(delimiter + parameterSets);
        apart.append(rest);
    }
    return apart;
}

QList<QByteArray> withParameterSetsOnlyFirst(const QList<QByteArray>& accessUnits)
{
    QList<QByteArray> once;
    bool sent = false;
    for (const QByteArray& unit : accessUnits) {
        const auto [parameterSets, rest] = splitParameterSets(unit);
        // `sent` changes after the append, so the first unit with parameter sets still goes out
        // whole.
        once.append(sent ? rest : unit);
        sent = sent || !parameterSets.isEmpty();
    }
    return once;
}

QList<QByteArray> fromKeyFrame(const QList<QByteArray>& accessUnits, int n)
{
    for (int index = 0; index < accessUnits.size(); ++index) {
        // `n` counts down on key units alone, as `&&` skips the decrement for the others. With key
        // units at 0 and 10, an `n` of 1 returns the stream from 10 on; too large an `n` gives an
        // empty list.
        if (isKeyUnit(accessUnits[index]) && n-- == 0)
            return accessUnits.mid(index);
    }
    return {};
}

bool isKeyUnit(const QByteArray& accessUnit)
{
    const QList<QByteArray> units = nalUnitsOf(accessUnit);
    return std::ranges::any_of(units, [](const QByteArray& unit) {
        return typeOf(unit) == kSequenceParameterSet || typeOf(unit) == kIdrSlice;
    });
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
    // Encoding leaves small differences, so a mean below 5 counts as a match. A picture of another
    // size scores 255 and can't match.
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
        // Three components are counted per sampled pixel. If red alone is off by 30 everywhere,
        // the result is 10.
        for (int x = a.width() - 1; x >= 0; x -= kStep, count += 3) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / count;
}
