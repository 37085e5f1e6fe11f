/*
 * Adds up the 10 ms chunks of the listed players for the speaker, then resamples the sum for the
 * echo cancellers. A round takes each player's follow-up and samples, sums and limits what came,
 * and calls the host last. Slots, follow-ups, limiters and resampler have no lock, so rounds must
 * not overlap.
 */
#include "audio/engine/mix/ZavAudioMixer.h"

#include <QDebug>
#include <QThread>

ZavAudioMixer::ZavAudioMixer()
{
    moveToThread(nullptr); // Any thread may come first, and end long before the mixer does.
}

ZavAudioMixer* ZavAudioMixer::instance()
{
    // Never deleted, so that a thread still running at process exit finds it whole.
    static auto* const mixer = new ZavAudioMixer;
    return mixer;
}

void ZavAudioMixer::add_player(MixerInput* player)
{
    const Added added = m_players.add(player);
    if (added == Added::AlreadyListed)
        qInfo("audio mixer: same mixer player is added");
    else if (added == Added::Full)
        qInfo("mixer player is overflow!");
    qInfo() << "the remote player count is after adding" << player_count();
}

void ZavAudioMixer::remove_player(MixerInput* player)
{
    if (m_players.remove(player))
        qInfo() << "the remote player count after deleting is" << player_count();
}

void ZavAudioMixer::mix(MixFrame& frame)
{
    int count = 0;
    size_t followUps = 0;
    m_players.forEach([&](MixerInput& player) {
        // First: a player may go from inside its read.
        if (auto followUp = player.takeFollowUp())
            m_followUps[followUps++] = std::move(followUp);
        // An answer of 0 leaves the slot to the next player: if the second of three has nothing,
        // slots 0 and 1 hold the first and third.
        count += player.read_frame(m_slots[count]);
    });
    mix_slots(count, frame.playout);
    m_farEndResampler.resample(frame.playout, frame.farEnd);

    // Once no player is being read, so that a close, which waits for a read, does not wait for the host.
    for (auto& followUp : std::span(m_followUps).first(followUps)) {
        followUp->callHost();
        followUp.reset();
    }
}

void ZavAudioMixer::mix_slots(int count, PlayoutChunk& mixed)
{
    if (count < 2) {
        // With no player the chunk is still written, as silence, since the caller's frame may hold
        // older sound. A lone player skips the limiter.
        mixed = count == 1 ? m_slots[0] : PlayoutChunk{};
        return;
    }

    // Float keeps a sum that overshoots: 30000 + 10000 stays 40000 until it is limited and
    // saturated.
    std::array<float, kPlayoutFormat.chunkSamples()> sums{};
    for (const PlayoutChunk& slot : std::span(m_slots).first(count)) {
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += slot[i];
    }
    m_limiters[count].limit(sums);
    std::ranges::transform(sums, mixed.begin(), saturate<float>);
}

void ZavAudioMixer::set_delay_ms(int delayMs)
{
    qInfo().nospace() << "recv set delay ms: " << delayMs << ", player count is " << player_count();
    m_players.forEach([delayMs](MixerInput& player) { player.set_delay_ms(delayMs); });
}

int ZavAudioMixer::startAudioMixer()
{
    qInfo().nospace() << "ZavAudioMixer is now starting in thread " << QThread::currentThreadId();
    emit finished();
    return 0;
}

int ZavAudioMixer::stopAudioMixer()
{
    qInfo().nospace() << "ZavAudioMixer is now stopped in thread " << QThread::currentThreadId();
    return 0;
}
