#include "video/filter/LogoInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

LogoInfo::LogoInfo(QString path, QString digest)
    : m_path(std::move(path))
    , m_digest(std::move(digest))
{
}

QString LogoInfo::checkedLogoPath() const
{
    return fileMd5Matches(m_path, m_digest) ? m_path : QString();
}

bool LogoInfo::fileMd5Matches(const QString& path, const QString& digest)
{
    // A pipe or a device may never end.
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    return hash.addData(&file) && hash.result().toHex() == digest;
}
