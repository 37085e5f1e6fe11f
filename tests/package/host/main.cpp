/*
 * Calls into the library, then exits with 0 only if Opus answers and a picture from the embedded
 * resources loads.
 */
#include <ZavFFmpeg.h>
#include <ZavMediaProtocol.h>

#include <QImage>

#include <opus.h>

int main()
{
    ZavFFmpeg::registerAll();
    ZavMediaProtocol::feedWebcamVideo(1, 2, 3, "nobody listens", 14);

    const bool hasOpus = opus_encoder_get_size(1) > 0;
    const bool hasPicture = !QImage(":/player/image/no_video_device.png").isNull();
    return hasOpus && hasPicture ? 0 : 1;
}
