#pragma once

#include "ZavExport.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <string>

class LiveWebcamMonitor;

/// Shows one remote participant's camera, from the slices given to `ZavMediaProtocol::feedWebcamVideo`.
///
/// Pictures are held back for the delay that the GetDelay callback answers, and lost slices are asked for
/// through RetransWebcamVideo if that delay is at least four frames. The first picture is the first key
/// frame fed after construction. Signals arrive on this object's thread, which needs an event loop.
class ZAV_EXPORT ZavLiveWebcamMonitor : public QObject {
    Q_OBJECT

public:
    /// Watches user `uid` of classroom `cid`, from now on.
    ZavLiveWebcamMonitor(uint64_t cid, uint64_t uid);

    /// Returns at once; the pipeline's threads end shortly after.
    ~ZavLiveWebcamMonitor() override;

    /// Counters since construction, as JSON in two groups.
    ///
    /// "packet" counts frames: the `total` that left the cache; those dropped as `incomplete`, as
    /// `discontinuous` (the one before never came) or as `noref` (while waiting for a key frame); and those
    /// for which the host got an `askRetrans`.
    ///
    /// "slice" counts slices: `inCacheExpected`, `inCacheReceived` unasked, `inCacheDiscarded` with their
    /// frame, still `incomplete` when it left, named in an `askRetrans`, `tooLate`, `duplicate`, `aimed`
    /// (came after being asked for), `aimedDuplication` (both), and `error` (did not fit their frame).
    std::string getReceivingStatisticsData() const;

    /// Makes the monitor ask GetDelay again.
    void changeDelay() const;

signals:
    /// A picture in `QImage::Format_RGB32`, at the sender's size, which may change at any time.
    void imageReady(const QImage& image);

    /// The last frame was due five seconds ago. Pictures return by themselves when the sender does.
    void disconnected();

    /// The stream can't be opened. No pictures will come.
    void failed();

private:
    LiveWebcamMonitor* m_pipeline;
};
