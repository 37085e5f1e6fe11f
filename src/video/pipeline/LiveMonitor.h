#pragma once

#include "core/Inbox.h"
#include "video/codec/PreviewingDecoder.h"
#include "video/pipeline/VideoSource.h"

#include <cstdint>
#include <memory>
#include <string>

class LiveMonitorReader;

/// The pipeline that shows one remote stream: receive cache and reader, and a decoder that previews.
class LiveMonitor : public VideoSource {
    Q_OBJECT

public:
    ~LiveMonitor() override;

    /// Hands `receiver` the pictures of the preview straight from the decoder's thread. Only the newest waits
    /// for the receiver's thread: one that is busy for a while would find every picture queued up for it,
    /// megabytes each, and a peer chooses how many come. Once.
    template <typename Receiver>
    void connectPreview(Receiver* receiver, void (Receiver::*signal)(const QImage&))
    {
        m_previews = Inbox<QImage>::make(
            "LiveMonitor", *receiver, 1, [](const QImage&) { return size_t{1}; },
            [receiver, signal](const QImage& image, bool) { emit(receiver->*signal)(image); },
            Inbox<QImage>::Drops::AreWanted);
        connect(previewingDecoder(), &PreviewingDecoder::imageReady, previewingDecoder(),
                [previews = m_previews](const QImage& image) { previews->put(image); });
    }

    /// On the thread of the receiver of the preview, if there is one.
    void stopFor(const QObject* owner) override;

    std::string getReceivingStatisticsData() const;
    void changeDelay() { emit delayToChange(); }

signals:
    void disconnected();
    void delayToChange();

protected:
    explicit LiveMonitor(WorkerPtr<LiveMonitorReader> monitorReader);

private:
    static Stages stagesOf(WorkerPtr<LiveMonitorReader> reader);

    PreviewingDecoder* previewingDecoder() const { return static_cast<PreviewingDecoder*>(decoder()); }
    void connectPipeline();

    std::shared_ptr<Inbox<QImage>> m_previews; ///< Pictures on their way to the receiver of the preview.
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
