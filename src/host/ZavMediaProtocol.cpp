#include "ZavMediaProtocol.h"

#include "audio/engine/mix/ZavAudioMixer.h"
#include "core/MediaProtocolCallbacks.h"
#include "core/ZavMediaManager.h"

void ZavMediaProtocol::setGetConfigCallback(GetConfigCallback callback)
{
    MediaProtocolCallbacks::getConfig.set(callback);
}

void ZavMediaProtocol::setGetDelayCallback(GetDelayCallback callback)
{
    MediaProtocolCallbacks::getDelay.set(callback);
}

void ZavMediaProtocol::setIsTransByUDPCallback(IsTransByUDPCallback callback)
{
    MediaProtocolCallbacks::isTransByUDP.set(callback);
}

void ZavMediaProtocol::setUploadStatisticsDataCallback(UploadStatisticsDataCallback callback)
{
    MediaProtocolCallbacks::uploadStatisticsData.set(callback);
}

void ZavMediaProtocol::setSendWebcamVideoCallback(SendCallback callback)
{
    MediaProtocolCallbacks::sendWebcamVideo.set(callback);
}

void ZavMediaProtocol::setSendScreenVideoCallback(SendCallback callback)
{
    MediaProtocolCallbacks::sendScreenVideo.set(callback);
}

void ZavMediaProtocol::setRetransWebcamVideoCallback(RetransCallback callback)
{
    MediaProtocolCallbacks::retransWebcamVideo.set(callback);
}

void ZavMediaProtocol::setRetransScreenVideoCallback(RetransCallback callback)
{
    MediaProtocolCallbacks::retransScreenVideo.set(callback);
}

void ZavMediaProtocol::setSendWebcamAudioCallback(SendCallback callback)
{
    MediaProtocolCallbacks::sendWebcamAudio.set(callback);
}

void ZavMediaProtocol::setSendScreenAudioCallback(SendCallback callback)
{
    MediaProtocolCallbacks::sendScreenAudio.set(callback);
}

void ZavMediaProtocol::setRetransWebcamAudioCallback(RetransCallback callback)
{
    MediaProtocolCallbacks::retransWebcamAudio.set(callback);
}

void ZavMediaProtocol::setRetransScreenAudioCallback(RetransCallback callback)
{
    MediaProtocolCallbacks::retransScreenAudio.set(callback);
}

void ZavMediaProtocol::feedWebcamVideo(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                       unsigned int len)
{
    ZavMediaManager::handleReceivedWebcamVideo(cid, uid, msgid, data, len);
}

void ZavMediaProtocol::feedScreenVideo(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                       unsigned int len)
{
    ZavMediaManager::handleReceivedScreenVideo(cid, uid, msgid, data, len);
}

void ZavMediaProtocol::feedWebcamAudio(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                       unsigned int len)
{
    ZavAudioMixer::feed_webcam_audio(cid, uid, msgid, data, len);
}

void ZavMediaProtocol::feedScreenAudio(uint64_t cid, uint64_t uid, unsigned int msgid, const char* data,
                                       unsigned int len)
{
    ZavAudioMixer::feed_screen_audio(cid, uid, msgid, data, len);
}
