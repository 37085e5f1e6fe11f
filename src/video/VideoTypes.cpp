/*
 * Registers the video value types with Qt's meta-type system.
 */
#include "video/VideoTypes.h"

#include "video/VideoCodecContext.h"
#include "video/VideoFrame.h"
#include "video/VideoPacket.h"

void registerVideoTypes()
{
    qRegisterMetaType<VideoDecodeCodecContext>();
    qRegisterMetaType<VideoEncodeCodecContext>();
    qRegisterMetaType<VideoFrame>();
    qRegisterMetaType<VideoPacket>();
    // Queued connections look an alias up by its written name.
    qRegisterMetaType<uint64_t>("uint64_t");
}
