#pragma once

#include "video/pipeline/VideoSource.h"

#include <cstdint>
#include <string>

class LiveMonitorReader;

/// The pipeline that shows one remote stream: receive cache and reader, decoder, previewer.
class LiveMonitor : public VideoSource {
    Q_OBJECT

public:
    ~LiveMonitor() override;

    std::string getReceivingStatisticsData() const;
    void changeDelay() { emit delayToChange(); }

signals:
    void disconnected();
    void delayToChange();

protected:
    explicit LiveMonitor(WorkerPtr<LiveMonitorReader> monitorReader);

private:
    void connectPipeline();
};

class LiveWebcamMonitor : public LiveMonitor {
public:
    LiveWebcamMonitor(uint64_t cid, uint64_t uid);
    ~LiveWebcamMonitor() override;
};

class LiveScreenMonitor : public LiveMonitor {
public:
    LiveScreenMonitor(uint64_t cid, uint64_t uid);
    ~LiveScreenMonitor() override;
};
