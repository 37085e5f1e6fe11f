#pragma once

#include "platform/Handle.h"

#include <QString>

#include <initializer_list>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

/// Owners of FFmpeg's objects.
namespace ff {

using AudioFifo = Handle<AVAudioFifo, av_audio_fifo_free>;
using CodecContext = Handle<AVCodecContext, avcodec_free_context>;
using CodecParameters = Handle<AVCodecParameters, avcodec_parameters_free>;
using FilterGraph = Handle<AVFilterGraph, avfilter_graph_free>;
using Frame = Handle<AVFrame, av_frame_free>;
using InputContext = Handle<AVFormatContext, avformat_close_input>;
using Packet = Handle<AVPacket, av_packet_free>;
using Resampler = Handle<SwrContext, swr_free>;
using Scaler = Handle<SwsContext, sws_freeContext>;

void freeCustomIo(AVIOContext* context);

/// An I/O context that reads through a callback. Must outlive the input that uses it.
using CustomIo = Handle<AVIOContext, freeCustomIo>;
using ReadCallback = int (*)(void* opaque, uint8_t* destination, int size);

/// Returns null when memory is short.
CustomIo makeCustomIo(int bufferBytes, void* opaque, ReadCallback read);

/// The options of one FFmpeg call.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<const char*, const char*>> entries);
    ~Dictionary();
    Q_DISABLE_COPY_MOVE(Dictionary)

    /// A null value sets nothing.
    void set(const char* key, const char* value);
    AVDictionary** address() { return &m_entries; }

private:
    AVDictionary* m_entries = nullptr;
};

QString errorText(int error);

} // namespace ff
