/*
 * Copies codec parameters out of a stream's set or an encoder's context, so that the value doesn't
 * depend on its source's lifetime.
 */
#include "video/VideoCodecContext.h"

// A null source leaves the allocated set at its defaults.
VideoCodecContext::VideoCodecContext(const AVCodecParameters* parameters)
    : m_parameters(avcodec_parameters_alloc())
{
    if (m_parameters && parameters)
        avcodec_parameters_copy(m_parameters.get(), parameters);
}

VideoCodecContext::VideoCodecContext(const AVCodecContext* context)
    : m_parameters(avcodec_parameters_alloc())
{
    if (m_parameters && context)
        avcodec_parameters_from_context(m_parameters.get(), context);
}

// Each copy allocates a set of its own.
VideoCodecContext::VideoCodecContext(const VideoCodecContext& other)
    : VideoCodecContext(other.codecpar())
{
}

VideoEncodeCodecContext::VideoEncodeCodecContext(const AVCodecContext* context, int64_t value64)
    : VideoCodecContext(context)
    , m_value64(value64)
{
}
