/*
 * Makes new references to a picture's buffers, so copying is cheap.
 */
#include "video/VideoFrame.h"

VideoFrame::VideoFrame(const AVFrame* frame)
    : m_frame(frame ? av_frame_clone(frame) : nullptr)
{
}

VideoFrame::VideoFrame(const VideoFrame& other)
    : VideoFrame(other.frame())
{
}

// Taken by value: `other` carries the old frame away.
VideoFrame& VideoFrame::operator=(VideoFrame other) noexcept
{
    m_frame.swap(other.m_frame);
    return *this;
}
