#include "core/ZavMediaManager.h"

#include <QDebug>

#include <utility>

namespace {

bool isValidFeed(const char* function, const char* data, uint len)
{
    if (len == 0 || !std::in_range<int>(len)) {
        qWarning("[ZavMediaManager::%s] invalid length of data: %u", function, len);
        return false;
    }
    if (!data) {
        qWarning("[ZavMediaManager::%s] data is null", function);
        return false;
    }
    return true;
}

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
    if (isValidFeed("handleReceivedWebcamVideo", data, len))
        emit instance()->webcamVideoDataGot(cid, uid, msgid, upload_data(data, static_cast<int>(len)));
}

void ZavMediaManager::handleReceivedScreenVideo(uint64_t cid, uint64_t uid, uint msgid, const char* data,
                                                uint len)
{
    if (isValidFeed("handleReceivedScreenVideo", data, len))
        emit instance()->screenVideoDataGot(cid, uid, msgid, upload_data(data, static_cast<int>(len)));
}
