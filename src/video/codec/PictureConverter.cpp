/*
 * Converts with a swscale context that is kept while size and format stay the same, and writes
 * into a canvas from the pool. A step that fails gives a null image.
 */
#include "video/codec/PictureConverter.h"

#include <array>

QImage PictureConverter::convert(const AVFrame& picture)
{
    prepareScaler({picture.width, picture.height, static_cast<AVPixelFormat>(picture.format)});
    if (!m_scaler)
        return {};
    QImage image = m_canvases.make(picture.width, picture.height);
    if (image.isNull())
        return {};

    const std::array<uint8_t*, 4> planes{image.bits()};
    const std::array<int, 4> lineBytes{image.bytesPerLine()};
    if (sws_scale(m_scaler.get(), picture.data, picture.linesize, 0, picture.height, planes.data(),
                  lineBytes.data()) <= 0)
        return {};
    return image;
}

void PictureConverter::letGo()
{
    m_scaler.reset();
    m_layout = {};
    m_canvases.clear();
}

void PictureConverter::prepareScaler(const Layout& layout)
{
    if (layout == m_layout)
        return;
    m_scaler.reset();
    // Stored even if no scaler can be made, so the same layout is not tried again until another
    // comes or letGo resets it.
    m_layout = layout;

    // The fastest conversion works on groups of eight pixels and would leave the rest of a line out.
    const bool wholeGroups = layout.width % 8 == 0 && layout.height % 8 == 0;
    // 1280 x 720 divides by 8 both ways and takes the fast path; 1366 x 768 does not, as 1366
    // leaves 6.
    const int flags = SWS_FAST_BILINEAR | (wholeGroups ? 0 : SWS_ACCURATE_RND);
    m_scaler.reset(sws_getContext(layout.width, layout.height, layout.format, layout.width, layout.height,
                                  AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr));
}
