#pragma once

#include <QImage>

#include <memory>

namespace zarvel::sheet {

// Reduces the frames of one GIF that hold more colours than a GIF frame can to at most 256
// (the transparent colour included, with `transparent`) by a palette quantizer, without
// dithering, so that runs of one colour stay one colour. One palette is made from all of
// them together: a colour shared by several frames becomes the same colour in each, so it
// does not flicker when the animation plays, and the palette is worked out once rather than
// once per frame.
// Every frame is first given to `add`; then `reduce` returns each one reduced. Frames are
// RGB32 or ARGB32; a result is ARGB32, its pixels of alpha 0 exactly those of the frame
// when `transparent`, every other pixel opaque.
class ColourReducer {
public:
    explicit ColourReducer(bool transparent);
    ~ColourReducer();
    ColourReducer(const ColourReducer&) = delete;
    ColourReducer& operator=(const ColourReducer&) = delete;

    void add(const QImage& frame);
    QImage reduce(const QImage& frame);

private:
    struct Quantizer;
    bool m_transparent;
    std::unique_ptr<Quantizer> m_quantizer;
};

} // namespace zarvel::sheet
