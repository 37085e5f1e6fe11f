#pragma once

#include "video/filter/PictureFormat.h"

#include <QRect>
#include <QString>

/// Describes the filter graph of a recorded picture: the classroom alone, or as a strip above a rectangle of
/// the shared screen. Input 0 is the classroom and input 1, when there is one, the screen.
struct ClassroomLayout {
    int outputWidth = 0;
    bool watermark = false;
    PictureFormat classroom;
    PictureFormat screen;
    QPoint screenOrigin;
    QSize screenSize; ///< Empty while the overlay is closed.

    /// The size of the recording, into which the layout is fitted. While it is empty the layout has its own.
    QSize canvas;

    /// Whether any of the rectangle lies on the screen.
    bool hasScreen() const { return !screenCrop().isEmpty(); }

    /// The composed layout is always stamped.
    bool hasLogo() const { return watermark || hasScreen(); }

    QSize outputSize() const { return canvas.isEmpty() ? naturalSize() : canvas; }

    /// With an empty path, a dark red mask takes the logo's place.
    QString description(const QString& logoPath) const;

private:
    QRect screenCrop() const;
    QSize naturalSize() const;
    QString outputFilters(QSize source) const;
    QString screenCropFilters() const;
    QString logoFilters(const QString& logoPath) const;
    QString classroomOnlyDescription() const;
    QString classroomWithScreenDescription() const;
};
