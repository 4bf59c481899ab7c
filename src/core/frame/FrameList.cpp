/*
 * Stores pictures end to end in one block, so that frame i starts at byte i * frameBytes(). append
 * converts a picture to the common 32-bit layout where needed and grows the block through reserve;
 * frame copies one back out into a bitmap of its own.
 */
#include "core/frame/FrameList.h"

#include "core/files/Failure.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

namespace zarvel::core {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// Asks the kernel to back the whole 2 MiB pages inside the block with huge pages, where
// it can: filling a thousand frames then takes a few page faults instead of tens of
// thousands.
void adviseHugePages(void* data, std::size_t bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down, so only whole huge pages are named. A 5 MiB block
    // starting at 3 MiB gives 4 MiB to 8 MiB, two pages. A block holding no whole page fails the
    // test below, which also keeps the unsigned difference from wrapping.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The 32-bit storage every frame is kept in.
const PixelFormat& frameFormat()
{
    static const PixelFormat format;
    return format;
}

} // namespace

FrameList::FrameList(int width, int height)
    : m_width(width), m_height(height), m_rowBytes(std::size_t(width) * 4)
{
}

void FrameList::clear()
{
    m_count = 0;
    m_capacity = 0;
    m_bytes.reset();
}

void FrameList::reserve(int frames)
{
    if (frames <= m_capacity)
        return;
    const std::size_t bytes = std::size_t(frames) * frameBytes();
    // The bytes are left uninitialised, so the advice below comes before the frames are written.
    // The old block is replaced only after the copy, so a failed allocation leaves the list as it
    // was.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes]);
    adviseHugePages(block.get(), bytes);
    if (m_count > 0)
        std::memcpy(block.get(), m_bytes.get(), std::size_t(m_count) * frameBytes());
    m_bytes = std::move(block);
    m_capacity = frames;
}

void FrameList::append(const Bitmap& picture)
{
    if (picture.width() != m_width || picture.height() != m_height)
        throw failures::invalidImageSize();
    // Doubling keeps the copying rare: capacity goes 0, 16, 32, 64, and a list reserved for 100
    // grows to 200.
    if (m_count == m_capacity)
        reserve(std::max(16, m_capacity * 2));
    std::uint8_t* out = m_bytes.get() + std::size_t(m_count) * frameBytes();
    if (picture.format() == frameFormat() && picture.stride() == m_rowBytes) {
        std::memcpy(out, picture.bits(), frameBytes());
    } else {
        Bitmap converted(m_width, m_height, frameFormat());
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                converted.setPixel(x, y, picture.pixel(x, y));
        std::memcpy(out, static_cast<const Bitmap&>(converted).bits(), frameBytes());
    }
    // Raised last, so a failure while converting adds no frame.
    ++m_count;
}

Bitmap FrameList::frame(int index) const
{
    Bitmap result(m_width, m_height, frameFormat());
    std::memcpy(result.bits(), m_bytes.get() + std::size_t(index) * frameBytes(), frameBytes());
    return result;
}

} // namespace zarvel::core
