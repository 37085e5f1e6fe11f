#pragma once

#include "core/upload_data.h"

#include <QObject>

#include <cstdint>

/// Announces every video slice that the host feeds, on the feeding thread. Lives as long as the process.
/// Receivers listen through a `SliceSubscription`.
class ZavMediaManager : public QObject {
    Q_OBJECT

public:
    using SliceSignal = void (ZavMediaManager::*)(qulonglong, qulonglong, uint, const upload_data&);

    static ZavMediaManager* instance();

    static void handleReceivedWebcamVideo(uint64_t cid, uint64_t uid, uint msgid, const char* data, uint len);
    static void handleReceivedScreenVideo(uint64_t cid, uint64_t uid, uint msgid, const char* data, uint len);

signals:
    void webcamVideoDataGot(qulonglong cid, qulonglong uid, uint msgid, const upload_data& data);
    void screenVideoDataGot(qulonglong cid, qulonglong uid, uint msgid, const upload_data& data);

private:
    ZavMediaManager();
};
