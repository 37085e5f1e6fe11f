/*
 * Routes network packets to the player registered for their type, classroom and user. One map
 * serves the whole process, and its mutex is held from the lookup through the delivery, so once
 * `unregister_network_player` returns, no packet is on its way to that player. The map does not
 * own the players: they must unregister before they are deleted.
 */
#include "AudioPlayer.h"
#include "audio/engine/mix/ZavAudioMixer.h"
#include "core/Feed.h"
#include "core/LogThrottle.h"

#include <QDebug>

#include <map>
#include <mutex>
#include <tuple>

namespace {

/// The player's type, its classroom and its remote user.
using Key = std::tuple<int, int64_t, int64_t>;

struct Registry {
    std::mutex mutex;
    std::map<Key, RemoteAudioReceiver*> players;
};

Registry& registry()
{
    // Never deleted, so that calls during static destruction still find it.
    static auto* const registry = new Registry;
    return *registry;
}

// Any peer can send these at any rate. The others are the host's faults.
LogThrottle strangerLines;
LogThrottle emptyPacketLines;

/// Whether the packet can be read at all. If not, logs why under the name of `function`.
bool isValidPacket(const char* function, const char* data, uint32_t len)
{
    return len == 0 ? isValidFeed(function, data, len, emptyPacketLines) : isValidFeed(function, data, len);
}

/// Returns whether there was a player to take the packet.
bool deliver(const Key& key, uint32_t transportSeq, const char* data, uint32_t len)
{
    const std::lock_guard lock(registry().mutex);
    const auto found = registry().players.find(key);
    if (found == registry().players.end())
        return false;
    // The mutex is not recursive, so a player must not register or unregister from within this
    // call.
    found->second->feed_audio_data(transportSeq, {reinterpret_cast<const uint8_t*>(data), len});
    return true;
}

} // namespace

void ZavAudioMixer::register_network_player(RemoteAudioReceiver* player, int type, int classRoomID,
                                            int remoteUserID)
{
    if (classRoomID == -1 || remoteUserID == -1) {
        qWarning().nospace() << "ZavAudioMixer::wrong data<< " << classRoomID << ":" << remoteUserID;
    } else if (type != AUDIO_REMOTE_WEBCAM && type != AUDIO_REMOTE_SCREEN) {
        qWarning().nospace() << "ZavAudioMixer::wrong type << " << type;
    } else {
        const std::lock_guard lock(registry().mutex);
        // A later player with the same key replaces the earlier one.
        registry().players[{type, classRoomID, remoteUserID}] = player;
    }
}

void ZavAudioMixer::unregister_network_player(RemoteAudioReceiver* player)
{
    const std::lock_guard lock(registry().mutex);
    // Searches by player, not by key: a replaced player that unregisters late leaves its successor
    // listed.
    std::erase_if(registry().players, [player](const auto& entry) { return entry.second == player; });
}

void ZavAudioMixer::feed_webcam_audio(uint64_t cid, uint64_t uid, uint32_t transportSeq, const char* data,
                                      uint32_t len)
{
    // Unreadable and delivered packets both end here, so only a readable packet without a player
    // is counted below.
    if (!isValidPacket("ZavAudioMixer::feed_webcam_audio", data, len) ||
        deliver({AUDIO_REMOTE_WEBCAM, cid, uid}, transportSeq, data, len))
        return;
    if (const auto count = strangerLines.count())
        qInfo().noquote() << "not found, UID" << uid << LogThrottle::times(*count);
}

void ZavAudioMixer::feed_screen_audio(uint64_t cid, uint64_t uid, uint32_t transportSeq, const char* data,
                                      uint32_t len)
{
    // A missing screen player is not logged, unlike a missing webcam player.
    if (isValidPacket("ZavAudioMixer::feed_screen_audio", data, len))
        deliver({AUDIO_REMOTE_SCREEN, cid, uid}, transportSeq, data, len);
}
