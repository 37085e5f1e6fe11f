#include "core/ZavMediaManager.h"

#include "core/Feed.h"

namespace {

LogThrottle webcamFeedLines;
LogThrottle screenFeedLines;

} // namespace

ZavMediaManager::ZavMediaManager()
{
    qRegisterMetaType<upload_data>();
}

ZavMediaManager* ZavMediaManager::instance()
{
    // Without a parent: any thread may come first, and receivers may outlive the application object.
    static auto* const manager = new ZavMediaManager;
    return manager;
}

void ZavMediaManager::handleReceivedWebcamVideo(uint64_t cid, uint64_t uid, uint msgid, const char* data,
                                                uint len)
{
    if (isValidFeed("ZavMediaManager::handleReceivedWebcamVideo", data, len, webcamFeedLines))
        emit instance()->webcamVideoDataGot(cid, uid, msgid, upload_data(data, static_cast<int>(len)));
}

void ZavMediaManager::handleReceivedScreenVideo(uint64_t cid, uint64_t uid, uint msgid, const char* data,
                                                uint len)
{
    if (isValidFeed("ZavMediaManager::handleReceivedScreenVideo", data, len, screenFeedLines))
        emit instance()->screenVideoDataGot(cid, uid, msgid, upload_data(data, static_cast<int>(len)));
}
