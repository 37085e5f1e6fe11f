#include "recording/output/PushSecrets.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

struct KnownSecrets {
    std::mutex mutex;
    QStringList words;
    QStringList hosts; ///< With and without the port.
};

KnownSecrets& known()
{
    static auto* const secrets = new KnownSecrets;
    return *secrets;
}

void removeEach(QStringList& list, const QStringList& removed)
{
    for (const QString& item : removed)
        list.removeOne(item);
}

/// A push to "rtmp://host/app/key/" names its stream as one without the slash does.
QString lastPathPart(const QUrl& url)
{
    const QStringList parts = url.path(QUrl::FullyEncoded).split('/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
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
        for (const auto& [key, value] : query.queryItems(form))
            words << value;
    }
    if (path == PushSecrets::Path::EndsWithKey) {
        const QString key = lastPathPart(url);
        words << key << QUrl::fromPercentEncoding(key.toUtf8());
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

/// A stretch of a text, from `start` up to `end`.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;

    bool holds(const Span& other) const { return start <= other.start && other.end <= end; }
};

std::vector<Span> occurrencesOf(const QString& word, const QString& text)
{
    std::vector<Span> spans;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
        spans.push_back({at, at + word.size()});
    return spans;
}

/// Where a secret stands alone in the text, as it was written, and not wholly within a host, which is shown
/// whole even when a secret spells it or a part of it. Sorted, and joined where they meet.
std::vector<Span> secretSpansIn(const QString& text, const QStringList& words, const QStringList& hosts)
{
    std::vector<Span> hostSpans;
    for (const QString& host : hosts)
        std::ranges::move(occurrencesOf(host, text), std::back_inserter(hostSpans));
    const auto isInAHost = [&](const Span& span) {
        return std::ranges::any_of(hostSpans, [&](const Span& host) { return host.holds(span); });
    };

    std::vector<Span> secrets;
    for (const QString& word : words) {
        const QRegularExpression standingAlone("(?<![[:alnum:]])" + QRegularExpression::escape(word) +
                                               "(?![[:alnum:]])");
        for (auto matches = standingAlone.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            const Span span{match.capturedStart(), match.capturedEnd()};
            if (!isInAHost(span))
                secrets.push_back(span);
        }
    }
    std::ranges::sort(secrets, {}, &Span::start);
    std::vector<Span> joined;
    for (const Span& span : secrets) {
        if (!joined.empty() && span.start <= joined.back().end)
            joined.back().end = std::max(joined.back().end, span.end);
        else
            joined.push_back(span);
    }
    return joined;
}

} // namespace

PushSecrets::PushSecrets(const QString& url, Path path)
    : m_words(secretWordsOf(url, path))
    , m_hosts(hostsOf(url))
{
    const std::lock_guard lock(known().mutex);
    known().words += m_words;
    known().hosts += m_hosts;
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
    const std::vector<Span> secrets = secretSpansIn(text, known().words, known().hosts);
    // From the end, so that the spans still ahead keep their places.
    for (auto span = secrets.rbegin(); span != secrets.rend(); ++span)
        text.replace(span->start, span->end - span->start, "***");
    return text;
}
