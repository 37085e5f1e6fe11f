/*
 * Installs send callbacks that loop the engine's packets back into its feed functions, once per
 * simulated user.
 */
#include "support/Participants.h"

#include "ZavMediaProtocol.h"

#include <atomic>

namespace {

std::atomic<int> participants = 0;

template <auto feed>
int echo(int, const char* data, unsigned length)
{
    // A counter for each `feed`, as every instance of the template has its own. All users get the
    // same id for one packet, beginning with 1.
    static std::atomic<unsigned> lastMsgid = 0;
    const unsigned msgid = ++lastMsgid;
    for (int user = 1; user <= participants; ++user)
        feed(kClassroom, user, msgid, data, length);
    return 0;
}

} // namespace

void echoToParticipants(int count)
{
    participants = count;
    ZavMediaProtocol::setSendWebcamVideoCallback(echo<ZavMediaProtocol::feedWebcamVideo>);
    ZavMediaProtocol::setSendScreenVideoCallback(echo<ZavMediaProtocol::feedScreenVideo>);
    ZavMediaProtocol::setSendWebcamAudioCallback(echo<ZavMediaProtocol::feedWebcamAudio>);
    ZavMediaProtocol::setSendScreenAudioCallback(echo<ZavMediaProtocol::feedScreenAudio>);
}
