#include "recording/output/PushSecrets.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

struct KnownSecrets {
    std::mutex mutex;
    QStringList words; ///< Longest first, so that no word breaks up one that holds it.
};

KnownSecrets& known()
{
    static auto* const secrets = new KnownSecrets;
    return *secrets;
}

QStringList secretWordsOf(QString url)
{
    const QRegularExpression schemeUserAndHost(R"(^\w+://(?:([^/?#]*)@)?[^/?#\s]*)");
    url.replace(schemeUserAndHost, R"(\1/)");
    return url.split(QRegularExpression(R"([/?#&=:@\s])"), Qt::SkipEmptyParts);
}

} // namespace

PushSecrets::PushSecrets(const QString& url)
    : m_words(secretWordsOf(url))
{
    const std::lock_guard lock(known().mutex);
    known().words += m_words;
    std::sort(known().words.begin(), known().words.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

PushSecrets::~PushSecrets()
{
    const std::lock_guard lock(known().mutex);
    for (const QString& word : m_words)
        known().words.removeOne(word);
}

QString PushSecrets::redact(QString text)
{
    const std::lock_guard lock(known().mutex);
    for (const QString& word : qAsConst(known().words)) {
        const QString standingAlone =
            "(?<![[:alnum:]])" + QRegularExpression::escape(word) + "(?![[:alnum:]])";
        text.replace(QRegularExpression(standingAlone), "***");
    }
    return text;
}
