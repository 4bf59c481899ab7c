#pragma once

#include "core/bmp/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zarvel::core {

// The frames of an animation: equal-sized copies of the preview, kept one after another
// in one block of memory, so that a build of a thousand frames costs one allocation and
// the memory of the frames themselves.
class FrameList {
public:
    FrameList(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // Removes every frame and gives its memory back.
    void clear();
    // Makes room for this many frames in one block.
    void reserve(int frames);
    // Appends a copy of the picture, which must be of the list's size ("Invalid image
    // size" otherwise). Every frame is kept as 32 bits per pixel.
    void append(const Bitmap& picture);
    // A copy of frame `index` (0 <= index < count()) as a 32-bit bitmap.
    Bitmap frame(int index) const;

private:
    std::size_t frameBytes() const { return m_rowBytes * std::size_t(m_height); }

    int m_width;
    int m_height;
    std::size_t m_rowBytes;
    int m_count = 0;
    int m_capacity = 0;
    std::unique_ptr<std::uint8_t[]> m_bytes; // not cleared: every byte is written by append
};

} // namespace zarvel::core
