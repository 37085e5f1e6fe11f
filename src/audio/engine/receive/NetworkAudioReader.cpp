#include "audio/engine/receive/NetworkAudioReader.h"

#include <QDebug>

#include <cstdio>

namespace {

constexpr size_t kOversizedPacketBytes = 266;
constexpr int kPopsPerRequest = 6;

/// Each packet that comes lets the reader ask for this many more ids, up to one full list: enough to ask for
/// every packet lost to a fifth of a stream four times over, while a peer can't make the host resend more
/// than a few messages for each one it sends.
constexpr size_t kIdsPerPacket = 2;

} // namespace

NetworkAudioReader::NetworkAudioReader(Retransmit retransmit)
    : m_retransmit(std::move(retransmit))
    , m_resendCredit(kIdsPerPacket, JitterQueue::kMaxMissingNumbers)
{
    m_missing.reserve(JitterQueue::kMaxMissingNumbers);
}

bool NetworkAudioReader::init_opus_audio_decode()
{
    int error = OPUS_OK;
    m_decoder.reset(opus_decoder_create(kPlayoutFormat.sampleRate, kPlayoutFormat.channels, &error));
    if (!m_decoder)
        std::fprintf(stderr, "failed to create decoder: %s\n", opus_strerror(error));
    return m_decoder != nullptr;
}

void NetworkAudioReader::put_audio_packet(uint32_t transportSeq, std::span<const uint8_t> bytes)
{
    if (bytes.size() >= kOversizedPacketBytes) {
        if (const auto count = m_oversizedPackets.count())
            qWarning().noquote() << "The remote audio data length is overflow, throw it"
                                 << LogThrottle::times(*count);
        return;
    }
    if (const auto packet = RemoteAudioPacket::parse(transportSeq, bytes)) {
        const std::lock_guard lock(m_queueMutex);
        const auto lastPlayed = m_queue.put(*packet);
        m_resendCredit.earn();
        if (const auto count = lastPlayed ? m_restarts.count() : std::nullopt)
            qInfo().noquote() << "!!!!!!!!!!!!! this case should not be seen," << *lastPlayed
                              << LogThrottle::times(*count);
    }
}

void NetworkAudioReader::set_delay_ms(int delayMs)
{
    qInfo().nospace() << "set audio delay ms: " << delayMs;
    const std::lock_guard lock(m_queueMutex);
    m_queue.setDelayMs(delayMs);
    qInfo().nospace() << "set delay play pkt count is " << m_queue.delayCount() << ' '
                      << "current queue size is " << m_queue.size();
}

void NetworkAudioReader::read_audio_data(std::span<int16_t> out)
{
    // A frame at a time, so that each request goes out as it falls due.
    while (!out.empty()) {
        const size_t part = std::min(out.size(), m_unread.empty() ? m_frame.size() : m_unread.size());
        fill(out.first(part));
        ask_for_missing();
        out = out.subspan(part);
    }
}

void NetworkAudioReader::fill(std::span<int16_t> out)
{
    while (!out.empty()) {
        if (m_unread.empty()) {
            const int decoded = decode_audio_frame();
            if (decoded < 1)
                m_frame.fill(0);
            m_unread = std::span(m_frame).first(decoded < 1 ? m_frame.size() : decoded);
        }
        const size_t count = std::min(out.size(), m_unread.size());
        std::copy_n(m_unread.begin(), count, out.begin());
        m_unread = m_unread.subspan(count);
        out = out.subspan(count);
    }
}

int NetworkAudioReader::decode_audio_frame()
{
    using Source = JitterQueue::Frame::Source;

    const auto frame = get_audio_packet();
    if (!frame)
        return 0;

    // A lost frame is taken to be as long as the one before it, which fitted the buffer.
    auto samples = static_cast<opus_int32>(m_frame.size());
    if (frame->source != Source::Packet)
        opus_decoder_ctl(m_decoder.get(), OPUS_GET_LAST_PACKET_DURATION(&samples));

    if (frame->source == Source::Concealment)
        return opus_decode(m_decoder.get(), nullptr, 0, m_frame.data(), samples, 0);
    return opus_decode(m_decoder.get(), frame->packet.payload.data(), frame->packet.payloadBytes,
                       m_frame.data(), samples, frame->source == Source::Fec);
}

std::optional<JitterQueue::Frame> NetworkAudioReader::get_audio_packet()
{
    if (++m_popsSinceRequest == kPopsPerRequest) {
        m_popsSinceRequest = 0;
        note_missing();
    }
    const std::lock_guard lock(m_queueMutex);
    return m_queue.pop();
}

void NetworkAudioReader::note_missing()
{
    const std::lock_guard lock(m_queueMutex);
    m_queue.listMissing(m_missing);
    m_missing.resize(std::min(m_missing.size(), m_resendCredit.ids()));
    m_resendCredit.spend(m_missing.size());
}

void NetworkAudioReader::ask_for_missing()
{
    // Outside the lock: the host's transport may take a lock of its own that it also holds while it feeds.
    if (!m_missing.empty())
        m_retransmit(m_missing);
    m_missing.clear();
}
