#include "core/FFmpegLog.h"

#include "core/LogThrottle.h"

#include <QDebug>

#include <map>
#include <mutex>
#include <string>
#include <tuple>

extern "C" {
#include <libavutil/bprint.h>
#include <libavutil/log.h>
}

namespace {

const AVClass* classOf(void* context)
{
    return context ? *static_cast<const AVClass**>(context) : nullptr;
}

/// FFmpeg's name for what logs through `context`, or "?".
const char* itemName(void* context)
{
    const AVClass* const avClass = classOf(context);
    return avClass && avClass->item_name ? avClass->item_name(context) : "?";
}

/// Whether a participant chooses what the component sees: the demuxer and decoder of received video, and the
/// conversion of what comes out of them.
bool readsWhatPeersSend(void* context)
{
    const AVClass* const avClass = classOf(context);
    if (!avClass)
        return false;
    const AVClassCategory category =
        avClass->get_category ? avClass->get_category(context) : avClass->category;
    return category == AV_CLASS_CATEGORY_DEMUXER || category == AV_CLASS_CATEGORY_DECODER ||
           category == AV_CLASS_CATEGORY_SWSCALER;
}

/// One for each kind of line: its component, its level and its format, which FFmpeg's code spells out, so
/// that a peer can choose among a few hundred at most. A host that makes up formats as it goes shares one
/// kind for each component and level once there are too many.
class Throttles {
public:
    static constexpr size_t kMostKinds = 4096;

    std::optional<uint64_t> count(const char* item, int level, const char* format)
    {
        Kind kind{item, level, format ? format : ""};
        const std::lock_guard lock(m_mutex);
        if (m_byKind.size() >= kMostKinds && !m_byKind.contains(kind))
            kind.format.clear();
        return m_byKind[std::move(kind)].count();
    }

private:
    struct Kind {
        std::string item;
        int level;
        std::string format;
        bool operator<(const Kind& other) const
        {
            return std::tie(item, level, format) < std::tie(other.item, other.level, other.format);
        }
    };

    std::mutex m_mutex;
    std::map<Kind, LogThrottle> m_byKind; ///< Guarded by `m_mutex`.
};

Throttles& throttles()
{
    static auto* const throttles = new Throttles;
    return *throttles;
}

void logThroughQt(void* context, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    FFmpegLog::write(context, level, format, FFmpegLog::line(context, FFmpegLog::message(format, arguments)));
}

} // namespace

namespace FFmpegLog {

void install()
{
    av_log_set_callback(logThroughQt);
}

/// Not Qt's printf, which reads past the precision of a "%.4s": FFmpeg prints unterminated tags that way.
QString message(const char* format, va_list arguments)
{
    AVBPrint buffer;
    av_bprint_init(&buffer, 0, AV_BPRINT_SIZE_UNLIMITED);
    av_vbprintf(&buffer, format, arguments);
    QString text = QString::fromUtf8(buffer.str).trimmed();
    av_bprint_finalize(&buffer, nullptr);
    return text;
}

QString line(void* context, const QString& message)
{
    return QString::asprintf("[FFmpeg:%s] ", itemName(context)) + message;
}

void write(void* context, int level, const char* format, const QString& line)
{
    // FFmpeg says of some of what it finds in a broken stream neither where it comes from nor more than
    // "info", so every level of those components and every line without a context is kept in check.
    const bool peerMayChoose = !classOf(context) || readsWhatPeersSend(context);
    std::optional<uint64_t> count = 1;
    if (peerMayChoose && !(count = throttles().count(itemName(context), level, format)))
        return;

    QDebug debug = level > AV_LOG_INFO ? qDebug() : level > AV_LOG_WARNING ? qInfo() : qWarning();
    debug.noquote() << line << LogThrottle::times(*count);
}

} // namespace FFmpegLog
