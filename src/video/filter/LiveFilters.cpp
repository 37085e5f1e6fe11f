/*
 * Writes the filter descriptions for camera and shared-screen pictures. Each description starts at
 * a buffer with the input's current format and ends in one or two buffersinks, whose order in the
 * text decides the sink index that the dispatch receives. Settings that can change later discard
 * the graph when they do, so the next picture is filtered by a new text.
 */
#include "video/filter/LiveFilters.h"

#include "core/MediaProtocolCallbacks.h"

QString makeDrawtextFilter(const char* colour, int fontSize, int width, int height, float bitrateX)
{
    // The doubled percent sign leaves %{n} in the text, which drawtext replaces with the number of
    // each frame. With 1280, 720 and 1.5, frame 7 reads "[1280x720] (7) 1.5x".
    return QString::asprintf("drawtext=fontsize=%d:fontcolor=%s:box=1:boxcolor=black@0.6:shadowcolor=black"
                             ":shadowx=1:shadowy=1:fontfile=arial.ttf:text='[%dx%d] (%%{n}) %gx'",
                             fontSize, colour, width, height, bitrateX);
}

QString makeSubtitleFilter(const char* colour, int width, int height, float bitrateX)
{
    // A width of 350 still gets the small font; 351 gets the large one.
    return makeDrawtextFilter(colour, width > 350 ? 30 : 10, width, height, bitrateX);
}

void CameraFilters::changeOutput(int, int, int width, int height)
{
    changeOutputSize({width, height});
}

QString CameraFilters::outputFilters() const
{
    // Scaling by the larger ratio leaves no bars, and the crop removes the excess. For an output
    // of 1280x720, a 640x480 picture grows to 1280x960 and loses 120 rows at the top and at the
    // bottom.
    const QString filters =
        "scale=w=%1:h=%2:force_original_aspect_ratio=increase, crop=%1:%2, format=pix_fmts=yuv420p";
    return filters.arg(outputWidth()).arg(outputHeight());
}

LiveWebcamFilters::LiveWebcamFilters(QSize outputSize, bool flipped, float bitrateX)
    : CameraFilters(outputSize)
    , m_hasSubtitle(MediaProtocolCallbacks::getConfigBool("ZAVCamera/WEBCAM_HAS_SUBTITLE"))
    , m_flipped(flipped)
    , m_bitrateX(bitrateX)
{
}

void LiveWebcamFilters::setFlipped(bool flipped)
{
    // The exchange yields the old value, so repeating the current setting keeps the graph.
    if (m_flipped.exchange(flipped) != flipped)
        resetFilterGraph();
}

QString LiveWebcamFilters::filterDescription() const
{
    // The mirror comes before the caption, which would be hard to read otherwise.
    const char* display = m_flipped ? "[display] hflip [flip_display];[flip_display] " : "[display] ";
    // The encoder's branch must be named first: its sink then has index 0, which dispatchFrame
    // sends to the encoder.
    return "buffer=" + bufferSrcArgs() + " [in];[in] " + outputFilters() + " [out];" +
           "[out] split [encode] [display];" + "[encode] " + branchEnd("hotpink", "[out_encode]") + ';' +
           display + branchEnd("lightgreen", "[out_display]");
}

QString LiveWebcamFilters::branchEnd(const char* subtitleColour, const char* subtitledLabel) const
{
    // The caller has already written the input label, so without a caption the bare sink completes
    // the branch.
    if (!m_hasSubtitle)
        return "buffersink";
    return makeSubtitleFilter(subtitleColour, outputWidth(), outputHeight(), m_bitrateX) + ' ' +
           subtitledLabel + ';' + subtitledLabel + " buffersink";
}

void LiveWebcamFilters::dispatchFrame(const VideoFrame& frame, int sinkIndex)
{
    if (sinkIndex == 0)
        emit frameToEncodeGot(frame);
    else
        emit frameToPreviewGot(frame);
}

FrontCameraFilters::FrontCameraFilters(QSize outputSize)
    : CameraFilters(outputSize)
{
}

QString FrontCameraFilters::filterDescription() const
{
    return "buffer=" + bufferSrcArgs() + " [in];[in] " + outputFilters() +
           " [display];[display] hflip [flip_display];[flip_display] buffersink";
}

LiveScreenFilters::LiveScreenFilters(QPoint origin, QSize size)
    : VideoFilters(size)
    , m_origin(origin)
{
}

void LiveScreenFilters::changeOutput(int x, int y, int width, int height)
{
    // Moving and resizing at once resets the graph twice, but it is built only once, at the next
    // picture.
    change(m_origin, QPoint(x, y));
    changeOutputSize({width, height});
}

QString LiveScreenFilters::outputFilters() const
{
    return QString::asprintf("crop=w=%d:h=%d:x=%d:y=%d, format=pix_fmts=yuv420p", outputWidth(),
                             outputHeight(), m_origin.x(), m_origin.y());
}

QString LiveScreenFilters::filterDescription() const
{
    return "buffer=" + bufferSrcArgs() + " [in];[in] " + outputFilters() + " [out];[out] buffersink";
}
