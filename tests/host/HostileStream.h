#pragma once

#include <QByteArray>
#include <QList>

/// What a hostile peer may send to make every viewer's processor busy for next to nothing: a key frame of a
/// sequence parameter set for 4096 x 4096, a picture parameter set and the first 12 bytes of an IDR slice,
/// then frames of 6 bytes of a P slice, as the x264 encoder began them. FFmpeg would fill in every picture.
/// One group of `frames` access units.
inline QList<QByteArray> hostileStream(int frames = 60)
{
    QList<QByteArray> units{QByteArray::fromHex("000001 6742c03cda004000201b0110000003001000000301e8f08042a0"
                                                "000001 68ce0fc8 000001 6588843a0c6001e202215c21")};
    while (units.size() < frames)
        units.append(QByteArray::fromHex("000001 419a20ebc330"));
    return units;
}
