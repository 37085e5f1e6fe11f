#include "video/filter/ClassroomLayout.h"

#include <algorithm>

namespace {

constexpr QSize kComposedSize(1280, 720);
constexpr QSize kSmallestPicture(2, 2);
constexpr int kLogoMargin = 20; ///< In pixels, from the left and the bottom.

/// A sliver of a window, scaled to the output width, would be taller than any encoder or player takes.
constexpr int kTallestPicture = 4096;

/// Makes `text` one literal word for FFmpeg's parsers, which keep all that stands between quotes.
QString quoted(QString text)
{
    return '\'' + text.replace('\'', R"('\'')") + '\'';
}

/// Quoted twice: the graph's parser takes off one layer, and the filter's option parser the other. The prefix
/// keeps a path from being taken for a URL, and the option from being taken for a pattern of many files.
QString movieSource(const QString& path)
{
    return "movie=" +
           quoted("filename=" + quoted("file:" + path) + ":format_opts=pattern_type=none:dec_threads=1");
}

int clampedSum(int a, int b, int highest)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, 0, highest));
}

} // namespace

QRect ClassroomLayout::screenCrop() const
{
    if (screenSize.isEmpty() || screen.size.isEmpty())
        return {};
    const auto onScreen = [this](QSize offset) {
        return QPoint(clampedSum(screenOrigin.x(), offset.width(), screen.size.width()),
                      clampedSum(screenOrigin.y(), offset.height(), screen.size.height()));
    };
    const QPoint topLeft = onScreen({0, 0});
    const QPoint extent = onScreen(screenSize) - topLeft;
    return {topLeft, QSize(extent.x(), extent.y())};
}

QSize ClassroomLayout::naturalSize() const
{
    if (hasScreen())
        return kComposedSize;
    const int64_t height = 2 * av_rescale(outputWidth, classroom.size.height(), 2 * classroom.size.width());
    return {outputWidth, static_cast<int>(std::clamp<int64_t>(height, 2, kTallestPicture))};
}

/// Scales a picture as large as the output allows, and centres it on black.
QString ClassroomLayout::outputFilters(QSize source) const
{
    const QSize output = outputSize();
    const QSize fitted = source.scaled(output, Qt::KeepAspectRatio);

    // What is missing only because sizes are even is not worth a black line.
    const QSize missing = output - fitted;
    const int roundingWidth = 1 + source.width() / source.height();
    const bool fills = missing.height() <= 1 && missing.width() <= roundingWidth;
    const QSize scaled = fills ? output : evenSize(fitted).expandedTo(kSmallestPicture);

    QString filters =
        QString::asprintf("scale=w=%d:h=%d, format=pix_fmts=yuv420p", scaled.width(), scaled.height());
    if (!fills)
        filters +=
            QString::asprintf(", pad=%d:%d:(ow-iw)/2:(oh-ih)/2:black", output.width(), output.height());
    return filters;
}

QString ClassroomLayout::screenCropFilters() const
{
    const QRect crop = screenCrop();
    return QString::asprintf("crop=w=%d:h=%d:x=%d:y=%d", crop.width(), crop.height(), crop.x(), crop.y());
}

QString ClassroomLayout::logoFilters(const QString& logoPath) const
{
    // A logo larger than the picture is made small enough to be seen whole, within its margins.
    const QSize picture = outputSize();
    if (!logoPath.isEmpty()) {
        const QSize room = (picture - 2 * QSize(kLogoMargin, kLogoMargin)).expandedTo(kSmallestPicture);
        return movieSource(logoPath) +
               QString::asprintf(", scale=w='min(iw,%d)':h='min(ih,%d)':force_original_aspect_ratio=decrease "
                                 "[logo];[all][logo] overlay=%d:main_h-overlay_h-%d [all+logo];",
                                 room.width(), room.height(), kLogoMargin, kLogoMargin);
    }

    // One picture, which the overlay keeps. An endless source starts at time 0, and a graph that is built an
    // hour into the lesson would first have to work through that hour.
    return QString::asprintf("color=color=darkred@0.6:size=%dx%d, trim=end_frame=1 [mask];"
                             "[all][mask] overlay [all+logo];",
                             picture.width(), picture.height());
}

QString ClassroomLayout::classroomOnlyDescription() const
{
    return "[classroom] " + outputFilters(classroom.size) + " [all];";
}

QString ClassroomLayout::classroomWithScreenDescription() const
{
    return "[classroom] scale=1280:200, format=pix_fmts=yuv420p [top];"
           "buffer=" +
           screen.bufferSrcArgs() + " [screen];[screen] " + screenCropFilters() + " [bottom0];" +
           "[bottom0] scale=300:400, format=pix_fmts=yuv420p [bottom];"
           "[bottom] pad=1280:720:(ow-iw)/2:(oh-ih-200)/2+200:black [background+bottom];"
           "[background+bottom][top] overlay, " +
           outputFilters(kComposedSize) + " [all];";
}

QString ClassroomLayout::description(const QString& logoPath) const
{
    return "buffer=" + classroom.bufferSrcArgs() + " [classroom];" +
           (hasScreen() ? classroomWithScreenDescription() : classroomOnlyDescription()) +
           (hasLogo() ? logoFilters(logoPath) + "[all+logo] buffersink" : "[all] buffersink");
}
