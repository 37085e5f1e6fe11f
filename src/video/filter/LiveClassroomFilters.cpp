#include "video/filter/LiveClassroomFilters.h"

#include "core/Clock.h"

namespace {

constexpr int kScreenInput = 1;

} // namespace

LiveClassroomFilters::LiveClassroomFilters(int outputWidth, bool watermark, LogoInfo logo,
                                           QPoint screenOrigin, QSize screenSize)
    : VideoFilters({outputWidth, -1})
    , m_logo(std::move(logo))
{
    m_layout.outputWidth = this->outputWidth();
    m_layout.watermark = watermark;
    m_layout.screenOrigin = screenOrigin;
    m_layout.screenSize = screenSize;
}

void LiveClassroomFilters::processComplex(const VideoFrame& frame, int bufferSrcIndex)
{
    if (bufferSrcIndex != kScreenInput)
        VideoFilters::processComplex(frame, bufferSrcIndex);
    else if (frame.frame() && !m_layout.screenSize.isEmpty())
        takeScreenPicture(frame);
}

void LiveClassroomFilters::changeScreenInput(const VideoDecodeCodecContext&, int fps)
{
    // The size and the pixel format are taken from the pictures.
    m_screenFps = fps;
}

void LiveClassroomFilters::changeOutput(int x, int y, int width, int height)
{
    change(m_layout.screenOrigin, QPoint(x, y));
    change(m_layout.screenSize, evenSize({width, height}));
    if (m_layout.screenSize.isEmpty()) {
        m_layout.screen = {};
        m_screenPicture = {};
    }
}

void LiveClassroomFilters::flush()
{
    filterWaitingPicture();
    filterHeldPicture();
    emit flushed();
}

void LiveClassroomFilters::takeScreenPicture(const VideoFrame& picture)
{
    // It goes in under the classroom's time stamps, and so with the classroom's time base.
    change(m_layout.screen, PictureFormat::of(picture, input().fps));
    m_screenPicture = picture;
    m_screenArrivalUs = Clock::nowUs();
    filterHeldPicture();
}

void LiveClassroomFilters::filter(const VideoFrame& picture)
{
    const bool wantsScreen = !m_layout.screenSize.isEmpty();

    // The first picture decides the recording's size, so it must not go without a screen that is on its way.
    const bool mustWait = wantsScreen && !m_screenPicture.frame() && m_layout.canvas.isEmpty();
    if (!mustWait)
        filterHeldPicture();
    m_heldPicture = picture;

    const int64_t halfScreenIntervalUs = 500'000 / std::max(m_screenFps, 1);
    const bool screenIsFresh =
        m_screenPicture.frame() && Clock::nowUs() - m_screenArrivalUs < halfScreenIntervalUs;
    if (!wantsScreen || screenIsFresh)
        filterHeldPicture();
}

void LiveClassroomFilters::filterHeldPicture()
{
    if (const VideoFrame picture = std::exchange(m_heldPicture, {}); picture.frame())
        VideoFilters::filter(picture);
}

QString LiveClassroomFilters::filterDescription() const
{
    return m_layout.description(m_layout.hasLogo() ? m_logo.checkedLogoPath() : QString());
}

std::optional<FilterGraph> LiveClassroomFilters::initFilterGraph()
{
    m_layout.classroom = input();
    m_layout.screen.fps = input().fps;
    if (auto graph = VideoFilters::initFilterGraph())
        return graph;

    // A logo that matches its digest may still be no image. That must not cost the lesson its picture.
    return FilterGraph::build(m_layout.description({}));
}

bool LiveClassroomFilters::feed(FilterGraph& graph, const VideoFrame& picture)
{
    if (m_layout.hasScreen()) {
        // The overlay filter holds a picture back until both of its inputs have reached that time.
        m_screenPicture.frame()->pts = picture.frame()->pts;
        if (!graph.feed(kScreenInput, m_screenPicture))
            return false;
    }
    return VideoFilters::feed(graph, picture);
}

void LiveClassroomFilters::dispatchFrame(const VideoFrame& frame, int)
{
    m_layout.canvas = m_layout.outputSize();
    emit frameToEncodeGot(frame);
}
