#pragma once

#include <QStringList>

/// Keeps a push URL's user, stream key and query out of the log for as long as this object exists.
///
/// FFmpeg and the server quote them in their messages, whole or in pieces, so every word of the URL but its
/// scheme and its host counts as secret. Any thread.
class PushSecrets {
public:
    explicit PushSecrets(const QString& url);
    ~PushSecrets();
    Q_DISABLE_COPY_MOVE(PushSecrets)

    /// `text` with asterisks for the secrets of every push that exists.
    static QString redact(QString text);

private:
    const QStringList m_words;
};
