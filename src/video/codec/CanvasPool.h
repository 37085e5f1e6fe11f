#pragma once

#include <QImage>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

/// RGB32 images that a scaler writes straight into. Once the last copy of an image is gone, on whatever
/// thread, its pixels come back here for the next picture of the same size: memory that is already mapped
/// costs nothing, while the system would map and clear 3.7 MB afresh for every 720p picture.
/// `make` belongs to one thread.
class CanvasPool {
public:
    CanvasPool();

    /// An image whose pixels nobody else holds. Null when memory is short.
    QImage make(int width, int height);

    /// Lets go of the spare canvases, and of those still out once they come back.
    void clear();

private:
    struct Shelf;
    struct Lease;

    static void giveBack(void* lease);

    const std::shared_ptr<Shelf> m_shelf; ///< Outlives the pool while images are out.
};
