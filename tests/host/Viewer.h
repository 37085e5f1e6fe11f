#pragma once

#include "ZavLiveScreenMonitor.h"
#include "ZavLiveWebcamMonitor.h"
#include "ZavMediaProtocol.h"
#include "support/Slices.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>

/// A host's view of one remote participant: a monitor, the way to feed it, and what it has shown.
template <typename Monitor, auto feedFunction>
class Viewer {
public:
    // Beyond 32 bits, which the audio side does not keep.
    static constexpr uint64_t kClassroom = 0x1'0000'0007;
    static constexpr uint64_t kUser = 0x2'0000'0009;

    Viewer()
    {
        QObject::connect(&monitor, &Monitor::imageReady,
                         [this](const QImage& image) { images.append(image); });
        QObject::connect(&monitor, &Monitor::disconnected, [this] { ++disconnections; });
        QObject::connect(&monitor, &Monitor::failed, [] { ADD_FAILURE() << "The monitor failed"; });
    }

    /// Any thread. The answer suits a Send callback.
    static int feed(const QByteArray& slice, unsigned int msgid = 0)
    {
        feedFunction(kClassroom, kUser, msgid, slice.constData(), slice.size());
        return 0;
    }

    static void feedFrame(uint32_t seq, int fps, const QByteArray& accessUnit)
    {
        for (const QByteArray& slice : sliceFrame(seq, fps, accessUnit))
            feed(slice);
    }

    int statistic(const char* group, const char* key) const
    {
        const auto json =
            QJsonDocument::fromJson(QByteArray::fromStdString(monitor.getReceivingStatisticsData()));
        return json[group][key].toInt(-1);
    }

    QList<QImage> images;
    int disconnections = 0;
    Monitor monitor{kClassroom, kUser};
};

using WebcamViewer = Viewer<ZavLiveWebcamMonitor, ZavMediaProtocol::feedWebcamVideo>;
using ScreenViewer = Viewer<ZavLiveScreenMonitor, ZavMediaProtocol::feedScreenVideo>;
