#include "recording/output/PushSecrets.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <mutex>

namespace {

struct KnownSecrets {
    std::mutex mutex;
    QStringList words; ///< Longest first, so that no word breaks up one that holds it.
    QStringList hosts; ///< With and without the port; longest first.
};

KnownSecrets& known()
{
    static auto* const secrets = new KnownSecrets;
    return *secrets;
}

void addLongestFirst(QStringList& list, const QStringList& added)
{
    list += added;
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void removeEach(QStringList& list, const QStringList& removed)
{
    for (const QString& item : removed)
        list.removeOne(item);
}

/// The user, the password, the last part of the path (the stream's key) and the query's values, each as the
/// URL spells it and decoded. The application's name, the query's keys and the host are no secret.
QStringList secretWordsOf(const QString& text, PushSecrets::Path path)
{
    const QUrl url(text, QUrl::TolerantMode);
    const QUrlQuery query(url);
    QStringList words;
    for (const QUrl::ComponentFormattingOption form : {QUrl::FullyEncoded, QUrl::FullyDecoded}) {
        words << url.userName(form) << url.password(form);
        if (path == PushSecrets::Path::EndsWithKey)
            words << url.fileName(form);
        for (const auto& [key, value] : query.queryItems(form))
            words << value;
    }
    words.removeAll({});
    words.removeDuplicates();
    return words;
}

QStringList hostsOf(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (url.host().isEmpty())
        return {};
    QStringList hosts{url.host(QUrl::FullyEncoded)};
    if (url.port() >= 0)
        hosts << hosts.first() + ':' + QString::number(url.port());
    return hosts;
}

/// Stands for the host with this index while the secrets are hidden: it holds no letter or digit, so no
/// secret can match it or a part of it.
QString placeholder(qsizetype index)
{
    return QChar(1) + QString(index + 1, QChar(2)) + QChar(1);
}

} // namespace

PushSecrets::PushSecrets(const QString& url, Path path)
    : m_words(secretWordsOf(url, path))
    , m_hosts(hostsOf(url))
{
    const std::lock_guard lock(known().mutex);
    addLongestFirst(known().words, m_words);
    addLongestFirst(known().hosts, m_hosts);
}

PushSecrets::~PushSecrets()
{
    const std::lock_guard lock(known().mutex);
    removeEach(known().words, m_words);
    removeEach(known().hosts, m_hosts);
}

QString PushSecrets::redact(QString text)
{
    const std::lock_guard lock(known().mutex);
    const QStringList& hosts = known().hosts;
    for (qsizetype index = 0; index < hosts.size(); ++index)
        text.replace(hosts[index], placeholder(index));
    for (const QString& word : qAsConst(known().words)) {
        const QString standingAlone =
            "(?<![[:alnum:]])" + QRegularExpression::escape(word) + "(?![[:alnum:]])";
        text.replace(QRegularExpression(standingAlone), "***");
    }
    for (qsizetype index = hosts.size() - 1; index >= 0; --index)
        text.replace(placeholder(index), hosts[index]);
    return text;
}
