/*
 * Gives out a logo's path only after the file has passed an MD5 comparison and then a trial
 * decoding. Any failure yields an empty path, for which the layout draws its mask.
 */
#include "video/filter/LogoInfo.h"

#include "video/filter/LogoPicture.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

LogoInfo::LogoInfo(QString path, QString digest)
    : m_path(std::move(path))
    , m_digest(std::move(digest))
{
}

QString LogoInfo::checkedLogoPath() const
{
    // The digest comes first, so a file that does not match is not decoded.
    if (!fileMd5Matches(m_path, m_digest))
        return {};
    if (!LogoPicture::isUsable(m_path)) {
        qWarning().nospace() << "[LogoInfo] The logo is no picture of at most " << LogoPicture::kMostPixels
                             << " pixels: " << m_path;
        return {};
    }
    return m_path;
}

bool LogoInfo::fileMd5Matches(const QString& path, const QString& digest)
{
    // A pipe or a device may never end.
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // toHex gives lower case and the comparison is case-sensitive, so a digest in upper case does
    // not match.
    return hash.addData(&file) && hash.result().toHex() == digest;
}
