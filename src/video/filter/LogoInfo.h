#pragma once

#include <QString>

/// A recording's logo, which is used only while its file is the one that the host meant.
class LogoInfo {
public:
    /// `digest` is the file's MD5 in lower-case hexadecimal.
    LogoInfo(QString path, QString digest);

    /// The path, or an empty one when the file does not match or is no picture that can be used. Reads the
    /// file at every call.
    QString checkedLogoPath() const;

    static bool fileMd5Matches(const QString& path, const QString& digest);

private:
    QString m_path;
    QString m_digest;
};
