#pragma once

#include <QStringList>

/// Keeps a push URL's user, password, stream key (its last path part that is not empty) and query values out
/// of the log for as long as this object exists.
///
/// FFmpeg and the server quote them in their messages, inside the URL or apart from it, so each stands for
/// asterisks wherever it stands alone in the text, except where it lies wholly within the push's host, which
/// is never hidden. Any thread.
class PushSecrets {
public:
    /// Whether the URL's last path part is a stream's key, as a push's is, or the application's name, as the
    /// URL that an RTMP server is told of its application ends.
    enum class Path { EndsWithKey, EndsWithApplication };

    explicit PushSecrets(const QString& url, Path path = Path::EndsWithKey);
    ~PushSecrets();
    Q_DISABLE_COPY_MOVE(PushSecrets)

    /// `text` with asterisks for the secrets of every push that exists.
    static QString redact(QString text);

private:
    const QStringList m_words;
    const QStringList m_hosts;
};
