/*
 * Decodes media into images, compares pixel colours and makes simple pictures, with the ffmpeg
 * program doing the media work.
 */
#include "support/Pictures.h"

#include "support/Process.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

std::vector<QImage> decodePictures(const QString& path, QSize size)
{
    const QTemporaryDir directory;
    // `-xerror` makes ffmpeg stop at an error, and `passthrough` keeps it from repeating or
    // dropping pictures to even out the frame rate.
    QStringList arguments{"-v", "error", "-xerror", "-i", path, "-fps_mode", "passthrough"};
    if (!size.isEmpty())
        arguments += {"-vf", QString("scale=%1:%2:flags=area").arg(size.width()).arg(size.height())};
    // Zero-padded numbers make the order by name the order in time: 000002 comes before 000010.
    const ProgramResult result = runProgram("ffmpeg", arguments << directory.filePath("%06d.ppm"));
    // Any text on standard error counts as a failure, even with an exit code of 0.
    if (result.exitCode != 0 || !result.errors.isEmpty())
        throw std::runtime_error("cannot decode " + path.toStdString() + ": " + result.errors.toStdString());

    std::vector<QImage> pictures;
    for (const QString& name : QDir(directory.path()).entryList(QDir::Files, QDir::Name))
        pictures.emplace_back(directory.filePath(name));
    return pictures;
}

bool hasColour(const QImage& image, QPoint point, const QColor& colour, int tolerance)
{
    if (!image.valid(point))
        return false;
    const QColor pixel = image.pixelColor(point);
    // Each component must be within the tolerance by itself; a close match in two doesn't make up
    // for the third.
    return std::abs(pixel.red() - colour.red()) <= tolerance &&
           std::abs(pixel.green() - colour.green()) <= tolerance &&
           std::abs(pixel.blue() - colour.blue()) <= tolerance;
}

void showOnVirtualCamera(const QImage& image, const QString& directory, int fps)
{
    const QString still = directory + "/camera.ppm";
    const QString film = directory + "/camera.mp4";
    image.save(still);
    // The still is repeated for ten frames, which last two thirds of a second at 15 fps.
    // `outputOf` returns after ffmpeg has ended, so the variable never names a half-written film.
    outputOf("ffmpeg", {"-y", "-loop", "1", "-framerate", QString::number(fps), "-i", still, "-frames", "10",
                        "-pix_fmt", "yuv420p", "-preset", "ultrafast", film});
    qputenv("ZAV_VIRTUAL_CAMERA", film.toUtf8());
}

QImage twoColourImage(QSize size, const QColor& left, const QColor& right)
{
    QImage halves(2, 1, QImage::Format_RGB32);
    halves.setPixelColor(0, 0, left);
    halves.setPixelColor(1, 0, right);
    // The default scaling doesn't blend, so the edge stays sharp: at a width of 640, each colour
    // fills 320 columns.
    return halves.scaled(size);
}
