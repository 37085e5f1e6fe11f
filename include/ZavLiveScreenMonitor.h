#pragma once

#include "ZavExport.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <string>

class LiveScreenMonitor;

/// Shows one remote participant's screen, from the slices given to `ZavMediaProtocol::feedScreenVideo`.
///
/// It behaves as `ZavLiveWebcamMonitor` does, where its members are described, except that pictures are
/// always held back by three frames. That is too short to wait for lost slices, so RetransScreenVideo is
/// called only while a stream is starting.
class ZAV_EXPORT ZavLiveScreenMonitor : public QObject {
    Q_OBJECT

public:
    ZavLiveScreenMonitor(uint64_t cid, uint64_t uid);
    ~ZavLiveScreenMonitor() override;

    std::string getReceivingStatisticsData() const;

    /// GetDelay is asked again, but its answer changes nothing.
    void changeDelay() const;

signals:
    void imageReady(const QImage& image);
    void disconnected();
    void failed();

private:
    LiveScreenMonitor* m_pipeline;
};
