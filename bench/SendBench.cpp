/*
 * Compares the processor time the engine spends per sent video frame with that of a bare sender,
 * once for a 1280x720 camera and once for a screen. The engine's senders work by themselves while
 * the benchmark idles and a callback counts their frames; the bare ones are stepped frame by
 * frame. Both engine runs share one counter, so each sender lives only inside its own measurement.
 */
#include "BareVideo.h"
#include "Benchmarks.h"
#include "Measure.h"

#include "ZavLiveScreen.h"
#include "ZavLiveWebcam.h"
#include "ZavMediaProtocol.h"
#include "support/Slices.h"

#include <atomic>

namespace {

constexpr QSize kSize(1280, 720);
constexpr double kLimit = 1.15;

std::atomic<int> framesSent = 0;

int countFrames(int, const char* slice, unsigned length)
{
    // Only the slice with index 0 adds to the count: slices 0, 1 and 2 of one frame add 1, 0 and
    // 0.
    framesSent += headerOf(QByteArray::fromRawData(slice, static_cast<int>(length))).index == 0;
    return 0;
}

double cpuPerFrameSent()
{
    return cpuPerUnit(idleFor, [] { return framesSent.load(); });
}

double engineCamera()
{
    const ZavLiveWebcam camera("virtual", 1, kSize.width(), kSize.height(), true, ZavResolutionHD, false, 1);
    return cpuPerFrameSent();
}

double baselineCamera()
{
    BareSender camera = bareCamera(kSize);
    return cpuPerStep(15, [&camera] { camera.next(); });
}

double engineScreen()
{
    const ZavLiveScreen screen(1, 0, 0, kSize.width(), kSize.height(), 1);
    return cpuPerFrameSent();
}

double baselineScreen()
{
    BareSender screen("x11grab", qgetenv("DISPLAY"), kSize, 6,
                      "crop=w=1280:h=720:x=0:y=0, format=pix_fmts=yuv420p, buffersink");
    return cpuPerStep(6, [&screen] { screen.next(); });
}

} // namespace

void benchSending()
{
    ZavMediaProtocol::setSendWebcamVideoCallback(countFrames);
    ZavMediaProtocol::setSendScreenVideoCallback(countFrames);
    compare("send a 720p camera at 15 fps", "frame", engineCamera, baselineCamera, kLimit);

    // Stays alive until the function returns, so both screen measurements capture changing
    // content.
    const MovingScreen content;
    compare("send a 720p screen at 6 fps", "frame", engineScreen, baselineScreen, kLimit);
}
