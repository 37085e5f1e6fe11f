#include "recording/output/PushOutput.h"

#include "core/Clock.h"
#include "core/OutsideWait.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr int64_t kMaxSecondsWithoutIo = 10;

/// FFmpeg's own limit on a read or write that does not get on. Beyond the watchdog's, which is to tell.
constexpr const char* kIoTimeoutUs = "20000000";
constexpr auto kGraceToFinish = std::chrono::seconds(1);
constexpr size_t kMaxQueuedPackets = 1000; ///< About 17 s of a lesson.

/// A name without a scheme is a file to FFmpeg, and "pipe:" or "file:" reach no server either.
constexpr std::array kNetworkProtocols{"ftp",   "http",  "https",  "rist",   "rtmp", "rtmpe",
                                       "rtmps", "rtmpt", "rtmpte", "rtmpts", "sctp", "srt",
                                       "tcp",   "tls",   "udp",    "udplite"};

} // namespace

PushOutput::PushOutput(const QString& url, const QString& tcUrl)
    : m_url(url)
    , m_tcUrl(tcUrl)
    , m_urlSecrets(url)
    , m_tcUrlSecrets(tcUrl, PushSecrets::Path::EndsWithApplication)
    , m_muxer(url, "flv")
{
}

PushOutput::~PushOutput()
{
    finish();

    // Looking up a host's name can't be cut off, which is why `finish` does not wait for this.
    if (m_thread.joinable()) {
        const OutsideWait onTheNetwork;
        m_thread.join();
    }
}

bool PushOutput::goesToTheNetwork() const
{
    const char* const protocol = avio_find_protocol_name(qUtf8Printable(m_url));
    return protocol && std::ranges::any_of(kNetworkProtocols, [&](const char* network) {
               return std::string_view(protocol) == network;
           });
}

void PushOutput::connect()
{
    m_state = State::Connecting;
    m_isSending = true;
    m_thread = std::thread(&PushOutput::run, this);
}

int PushOutput::write(const AVPacket& packet)
{
    const std::lock_guard lock(m_mutex);
    if (m_queue.size() >= kMaxQueuedPackets) {
        qWarning("The push can't keep up and skips ahead");
        m_queue.clear();
        m_awaitsKeyPicture = true;
    }

    const bool isPicture = m_muxer.isVideo(packet.stream_index);
    if (isPicture && (packet.flags & AV_PKT_FLAG_KEY))
        m_awaitsKeyPicture = false;
    if (!isPicture || !m_awaitsKeyPicture) {
        m_queue.emplace_back(av_packet_clone(&packet));
        m_changed.notify_all();
    }
    return m_latestResult;
}

void PushOutput::finish()
{
    std::unique_lock lock(m_mutex);
    m_isFinishing = true;
    m_changed.notify_all();
    const OutsideWait onTheNetwork;
    if (m_state == State::Open && !m_isCutOff)
        m_changed.wait_for(lock, kGraceToFinish, [this] { return !m_isSending; });
    m_isCutOff = true;
}

void PushOutput::run()
{
    m_state = open() ? State::Open : State::Refused;

    while (const ff::Packet packet = m_state == State::Open ? waitForPacket() : nullptr) {
        m_lastIoUs = Clock::nowUs();
        const int result = m_muxer.write(*packet);
        if (m_latestResult.exchange(result) >= 0 && result < 0)
            qWarning() << "The push has broken down:" << ff::errorText(result);
    }
    m_lastIoUs = Clock::nowUs();
    m_muxer.finish();

    const std::lock_guard lock(m_mutex);
    m_isSending = false;
    m_changed.notify_all();
}

bool PushOutput::open()
{
    ff::Dictionary options;
    if (m_url.startsWith("rtmp:")) {
        // Given no URL at all, FFmpeg derives one from the push URL; an empty one would be sent as it is.
        options.set("rtmp_tcurl", m_tcUrl.isEmpty() ? nullptr : qUtf8Printable(m_tcUrl));
        options.set("rw_timeout", kIoTimeoutUs);
    }
    m_lastIoUs = Clock::nowUs();
    ff::Dictionary muxerOptions;
    return m_muxer.open(muxerOptions, options.address(), {io_interrupt_callback, this});
}

ff::Packet PushOutput::waitForPacket()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_queue.empty() || m_isFinishing; });
    if (m_queue.empty())
        return nullptr;

    ff::Packet packet = std::move(m_queue.front());
    m_queue.pop_front();
    return packet;
}

int PushOutput::io_interrupt_callback(void* opaque)
{
    auto& self = *static_cast<PushOutput*>(opaque);
    const int64_t seconds = (Clock::nowUs() - self.m_lastIoUs) / 1'000'000;
    if (seconds > kMaxSecondsWithoutIo && !self.m_hasStalled.exchange(true)) {
        qWarning().nospace() << "io is overtime, diff is " << seconds;
        qInfo("it is overtime to write into io");
    }
    return self.m_hasStalled || self.m_isCutOff;
}
