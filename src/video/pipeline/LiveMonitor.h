#pragma once

#include "video/codec/PreviewingDecoder.h"
#include "video/pipeline/VideoSource.h"

#include <cstdint>
#include <string>

class LiveMonitorReader;

/// The pipeline that shows one remote stream: receive cache and reader, and a decoder that previews.
class LiveMonitor : public VideoSource {
    Q_OBJECT

public:
    ~LiveMonitor() override;

    /// Hands `receiver` the pictures of the preview straight from the decoder's thread.
    template <typename Receiver>
    void connectPreview(Receiver* receiver, void (Receiver::*signal)(const QImage&))
    {
        connect(previewingDecoder(), &PreviewingDecoder::imageReady, receiver, signal);
    }

    void stopFor(const QObject* owner) override;

    std::string getReceivingStatisticsData() const;
    void changeDelay() { emit delayToChange(); }

signals:
    void disconnected();
    void delayToChange();

protected:
    explicit LiveMonitor(WorkerPtr<LiveMonitorReader> monitorReader);

private:
    PreviewingDecoder* previewingDecoder() const { return static_cast<PreviewingDecoder*>(decoder()); }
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
