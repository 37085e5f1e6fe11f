#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

constexpr uint64_t kClassroomId = 1;
constexpr uint64_t kUserId = 7;

/// One stream's way through a network that never leaves the process: what the engine sends is numbered and
/// fed back as a remote participant's, unless it is lost on the way.
///
/// The engine calls `send` and `resend` on its own threads; they hand the work to the GUI thread.
class Channel : public QObject {
public:
    using Feed = void (*)(uint64_t cid, uint64_t uid, unsigned msgid, const char* data, unsigned length);

    struct Counts {
        unsigned sent = 0;
        unsigned lost = 0;
        unsigned recovered = 0; ///< Lost, asked for again and delivered.
    };

    Channel(Feed feed, double lossPercent);

    int send(const char* data, unsigned length);
    bool resend(const std::vector<unsigned>& msgids);

    Counts counts() const { return m_counts; }

private:
    bool deliver(unsigned msgid, const QByteArray& message);

    const Feed m_feed;
    std::mt19937 m_random;
    std::bernoulli_distribution m_isLost;
    std::map<unsigned, QByteArray> m_undelivered; ///< By message id.
    Counts m_counts;
};

/// The host's side of the engine's twelve callbacks.
struct Network {
    /// Sets the callbacks. The network lives as long as the process, since pipelines wind down by themselves.
    static Network& install(double lossPercent, const QString& settingsFile);

    Channel camera;
    Channel screen;
    Channel voice;
    Channel screenSound;
    std::atomic<unsigned> cameraFrames = 0;
    std::atomic<unsigned> screenFrames = 0;
};
