#include "video/codec/CanvasPool.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr int kBytesPerPixel = 4;

/// The scaler's vector code writes whole groups of pixels, so it runs past the end of the last line.
constexpr size_t kOverrunBytes = 256;

/// Enough for the picture being converted, the one the host shows and one on its way to it.
constexpr size_t kMostSpareCanvases = 3;

struct FreeBytes {
    void operator()(uchar* pixels) const { std::free(pixels); }
};

using Pixels = std::unique_ptr<uchar, FreeBytes>;

} // namespace

/// The spare canvases, all of one size.
struct CanvasPool::Shelf {
    std::mutex mutex;
    size_t canvasBytes = 0;    ///< Guarded by `mutex`.
    std::vector<Pixels> spare; ///< Guarded by `mutex`.
};

/// What an image needs to find its way back.
struct CanvasPool::Lease {
    std::shared_ptr<Shelf> shelf;
    Pixels pixels;
    size_t bytes;
};

CanvasPool::CanvasPool()
    : m_shelf(std::make_shared<Shelf>())
{
}

QImage CanvasPool::make(int width, int height)
{
    const int lineBytes = width * kBytesPerPixel;
    const size_t bytes = static_cast<size_t>(lineBytes) * height + kOverrunBytes;

    Pixels pixels;
    {
        const std::lock_guard lock(m_shelf->mutex);
        if (m_shelf->canvasBytes != bytes) {
            m_shelf->canvasBytes = bytes;
            m_shelf->spare.clear();
        } else if (!m_shelf->spare.empty()) {
            pixels = std::move(m_shelf->spare.back());
            m_shelf->spare.pop_back();
        }
    }
    // Aligned well enough. FFmpeg's stricter allocator would splinter the heap a little with every image.
    if (!pixels)
        pixels.reset(static_cast<uchar*>(std::malloc(bytes)));
    if (!pixels)
        return {};

    uchar* const bits = pixels.get();
    auto* lease = new Lease{m_shelf, std::move(pixels), bytes};
    return QImage(bits, width, height, lineBytes, QImage::Format_RGB32, giveBack, lease);
}

void CanvasPool::clear()
{
    std::vector<Pixels> spare;
    const std::lock_guard lock(m_shelf->mutex);
    m_shelf->canvasBytes = 0;
    std::swap(spare, m_shelf->spare);
}

void CanvasPool::giveBack(void* lease)
{
    const std::unique_ptr<Lease> returned(static_cast<Lease*>(lease));
    Shelf& shelf = *returned->shelf;
    const std::lock_guard lock(shelf.mutex);
    if (returned->bytes == shelf.canvasBytes && shelf.spare.size() < kMostSpareCanvases)
        shelf.spare.push_back(std::move(returned->pixels));
}
