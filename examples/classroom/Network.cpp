/*
 * Loops the engine's output back to its input in place of a network. A send callback hands each
 * message to its Channel, which numbers it, then either feeds it back as the remote user's or
 * loses it at random and keeps a copy for a later resend. The callbacks are plain functions, so
 * they find their channel and settings through the global pointers, which install sets before it
 * registers any of them.
 */
#include "Network.h"

#include <ZavMediaProtocol.h>

#include <QSettings>
#include <QtEndian>

namespace {

constexpr int kReceiveDelayMs = 400;
constexpr size_t kMostUndelivered = 1000;

Network* network = nullptr;
const QString* settingsPath = nullptr;

// A key that the file lacks gives an empty string.
std::string readSetting(std::string key)
{
    return QSettings(*settingsPath, QSettings::IniFormat).value(key.c_str()).toString().toStdString();
}

bool logStatistics(bool, const char* topic, const char*, const char*, unsigned char, unsigned char,
                   unsigned char, const char* text, unsigned length)
{
    qInfo("statistics for %s: %.*s", topic, static_cast<int>(length), text);
    return true;
}

// With the channel as a template argument, each instance is a plain function that can be
// registered as a callback and still knows its stream.
template <Channel Network::*channel>
int sendSound(int /*classroomId*/, const char* data, unsigned length)
{
    return (network->*channel).send(data, length);
}

template <Channel Network::*channel, std::atomic<unsigned> Network::*frames>
int sendVideo(int /*senderId*/, const char* data, unsigned length)
{
    constexpr int kSliceIndexOffset = 6;
    // Bytes 6 and 7 hold the slice's index, low byte first: 00 00 starts a new frame and is
    // counted, 01 00 is index 1 and is not.
    if (qFromLittleEndian<uint16_t>(data + kSliceIndexOffset) == 0)
        ++(network->*frames);
    return (network->*channel).send(data, length);
}

template <Channel Network::*channel>
bool resend(uint64_t /*cid*/, uint64_t /*uid*/, std::vector<unsigned>& msgids)
{
    return (network->*channel).resend(msgids);
}

} // namespace

// The loss must lie between 0 and 100: 5 percent becomes a probability of 0.05. The generator
// keeps its default seed, so a channel draws the same sequence in every run.
Channel::Channel(Feed feed, double lossPercent)
    : m_feed(feed)
    , m_isLost(lossPercent / 100)
{
}

int Channel::send(const char* data, unsigned length)
{
    // The bytes are copied because the caller's buffer may be gone when the queued work runs.
    // Numbering happens inside that work, so the counts, the generator and the map of kept
    // messages are touched by one thread only and need no lock.
    const auto transmit = [this, message = QByteArray(data, static_cast<int>(length))] {
        const unsigned msgid = ++m_counts.sent;
        if (deliver(msgid, message))
            return;
        ++m_counts.lost;
        m_undelivered[msgid] = message;
        // Ids grow, so the first entry of the map is the oldest: the 1001st kept message pushes
        // out the one with the lowest id.
        if (m_undelivered.size() > kMostUndelivered)
            m_undelivered.erase(m_undelivered.begin());
    };
    QMetaObject::invokeMethod(this, transmit, Qt::QueuedConnection);
    return 0;
}

bool Channel::resend(const std::vector<unsigned>& msgids)
{
    const auto transmit = [this, msgids] {
        for (const unsigned msgid : msgids) {
            const auto kept = m_undelivered.find(msgid);
            // A resent message can be lost again and then stays for the next request. Ids that
            // were delivered or pushed out are skipped.
            if (kept != m_undelivered.end() && deliver(msgid, kept->second)) {
                ++m_counts.recovered;
                m_undelivered.erase(kept);
            }
        }
    };
    // True means that the work was queued, not that anything was delivered.
    return QMetaObject::invokeMethod(this, transmit, Qt::QueuedConnection);
}

bool Channel::deliver(unsigned msgid, const QByteArray& message)
{
    if (m_isLost(m_random))
        return false;
    m_feed(kClassroomId, kUserId, msgid, message.data(), message.size());
    return true;
}

Network& Network::install(double lossPercent, const QString& settingsFile)
{
    using Protocol = ZavMediaProtocol;

    settingsPath = new QString(settingsFile);
    // Each inner pair of braces builds a Channel in place, in the order Network declares them,
    // since a QObject can't be copied or moved.
    network = new Network{{Protocol::feedWebcamVideo, lossPercent},
                          {Protocol::feedScreenVideo, lossPercent},
                          {Protocol::feedWebcamAudio, lossPercent},
                          {Protocol::feedScreenAudio, lossPercent}};

    Protocol::setGetConfigCallback(readSetting);
    Protocol::setGetDelayCallback([] { return kReceiveDelayMs; });
    Protocol::setIsTransByUDPCallback([] { return true; });
    Protocol::setUploadStatisticsDataCallback(logStatistics);
    Protocol::setSendWebcamVideoCallback(sendVideo<&Network::camera, &Network::cameraFrames>);
    Protocol::setSendScreenVideoCallback(sendVideo<&Network::screen, &Network::screenFrames>);
    Protocol::setSendWebcamAudioCallback(sendSound<&Network::voice>);
    Protocol::setSendScreenAudioCallback(sendSound<&Network::screenSound>);
    Protocol::setRetransWebcamVideoCallback(resend<&Network::camera>);
    Protocol::setRetransScreenVideoCallback(resend<&Network::screen>);
    Protocol::setRetransWebcamAudioCallback(resend<&Network::voice>);
    Protocol::setRetransScreenAudioCallback(resend<&Network::screenSound>);
    return *network;
}
