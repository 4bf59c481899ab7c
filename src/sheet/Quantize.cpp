#include "sheet/Quantize.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace zarvel::sheet {

namespace {

struct LiqFree {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

[[noreturn]] void reductionFailed()
{
    throw std::runtime_error("GIF encoding failed: the colours of a frame could not be reduced");
}

// Calls `visit(x, y, colour)` for the frame's pixels that are not empty, as opaque colours;
// a pixel of the same colour as the one before it is skipped (runs are long in sprites).
template <typename Visit>
void forPainted(const QImage& frame, bool transparent, Visit visit)
{
    const QImage argb = frame.format() == QImage::Format_ARGB32 || frame.format() == QImage::Format_RGB32
                            ? frame
                            : frame.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (transparent && qAlpha(row[x]) == 0)
                continue;
            visit(x, y, row[x] | 0xFF000000u);
        }
    }
}

} // namespace

// The colours of every frame added and how many pixels hold each, made into one palette by
// the quantizer; each frame's colours are then mapped to their nearest entry (least sum of
// squared channel differences), every colour looked up once for all frames.
struct ColourReducer::Quantizer {
    std::unordered_map<QRgb, unsigned> counts;
    std::vector<QRgb> palette;
    std::unordered_map<QRgb, QRgb> nearest;
    // The last colours looked up, by a hash of the colour: most lookups end here.
    struct Slot {
        QRgb colour = 0; // no colour: colours are opaque
        QRgb entry = 0;
    };
    std::vector<Slot> recent = std::vector<Slot>(std::size_t(1) << 12);

    void makePalette(bool transparent)
    {
        // Frames are small: threads of the quantizer would only wait for each other (and on
        // a busy machine spin for whole time slices).
        omp_set_num_threads(1);
        const std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
        if (!attr)
            throw std::bad_alloc();
        liq_set_max_colors(attr.get(), transparent ? 255 : 256); // the transparent colour's own entry
        liq_set_speed(attr.get(), 10);
        const std::unique_ptr<liq_histogram, LiqFree> histogram(liq_histogram_create(attr.get()));
        if (!histogram)
            throw std::bad_alloc();
        std::vector<liq_histogram_entry> entries;
        entries.reserve(counts.size());
        for (const auto& [colour, count] : counts) {
            entries.push_back({liq_color{static_cast<unsigned char>(qRed(colour)), static_cast<unsigned char>(qGreen(colour)),
                                         static_cast<unsigned char>(qBlue(colour)), 255},
                               count});
        }
        counts = {};
        if (entries.size() > std::size_t(INT_MAX)
            || liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(), int(entries.size()), 0) != LIQ_OK)
            reductionFailed();
        liq_result* made = nullptr;
        if (liq_histogram_quantize(histogram.get(), attr.get(), &made) != LIQ_OK)
            reductionFailed();
        const std::unique_ptr<liq_result, LiqFree> result(made);
        const liq_palette* entriesMade = liq_get_palette(result.get());
        for (unsigned i = 0; i < entriesMade->count; ++i) {
            const liq_color& c = entriesMade->entries[i];
            palette.push_back(qRgb(c.r, c.g, c.b));
        }
        if (palette.empty())
            reductionFailed();
        std::sort(palette.begin(), palette.end(), [](QRgb a, QRgb b) { return qRed(a) < qRed(b); });
    }

    QRgb nearestOf(QRgb colour)
    {
        Slot& slot = recent[(colour * 2654435761u) >> 20];
        if (slot.colour != colour)
            slot = {colour, searchNearest(colour)};
        return slot.entry;
    }

    // The entry of least squared distance, searched outwards from the colour's red in the
    // palette sorted by red, until the red difference alone is no closer than the best.
    QRgb searchNearest(QRgb colour)
    {
        const auto [at, added] = nearest.try_emplace(colour, 0);
        if (!added)
            return at->second;
        const int red = qRed(colour);
        const auto distance = [&](QRgb entry) {
            const int dr = qRed(entry) - red;
            const int dg = qGreen(entry) - qGreen(colour);
            const int db = qBlue(entry) - qBlue(colour);
            return dr * dr + dg * dg + db * db;
        };
        const std::ptrdiff_t start =
            std::lower_bound(palette.begin(), palette.end(), red, [](QRgb entry, int r) { return qRed(entry) < r; })
            - palette.begin();
        int best = INT_MAX;
        for (std::ptrdiff_t up = start, down = start - 1;;) {
            const bool upOpen = up < std::ptrdiff_t(palette.size())
                                && (qRed(palette[std::size_t(up)]) - red) * (qRed(palette[std::size_t(up)]) - red) < best;
            const bool downOpen = down >= 0
                                  && (red - qRed(palette[std::size_t(down)])) * (red - qRed(palette[std::size_t(down)])) < best;
            if (!upOpen && !downOpen)
                break;
            for (const std::ptrdiff_t i : {upOpen ? up++ : -1, downOpen ? down-- : -1}) {
                if (i < 0)
                    continue;
                const int d = distance(palette[std::size_t(i)]);
                if (d < best) {
                    best = d;
                    at->second = palette[std::size_t(i)];
                }
            }
        }
        return at->second;
    }
};

ColourReducer::ColourReducer(bool transparent) : m_transparent(transparent), m_quantizer(std::make_unique<Quantizer>()) {}

ColourReducer::~ColourReducer() = default;

void ColourReducer::add(const QImage& frame)
{
    if (!m_quantizer->palette.empty())
        throw std::logic_error("ColourReducer: a frame added after the palette was made");
    // Counted by runs of one colour: the count weighs a colour by how much of the frames it
    // covers.
    QRgb last = 0;
    unsigned run = 0;
    forPainted(frame, m_transparent, [&](int, int, QRgb colour) {
        if (run > 0 && colour == last && run < UINT_MAX) {
            ++run;
            return;
        }
        if (run > 0)
            m_quantizer->counts[last] += run;
        last = colour;
        run = 1;
    });
    if (run > 0)
        m_quantizer->counts[last] += run;
}

QImage ColourReducer::reduce(const QImage& frame)
{
    if (m_quantizer->palette.empty())
        m_quantizer->makePalette(m_transparent);
    QImage reduced(frame.size(), QImage::Format_ARGB32);
    if (reduced.isNull())
        throw std::bad_alloc();
    // Empty pixels stay empty and only they: every other pixel gets its opaque entry.
    reduced.fill(Qt::transparent);
    QRgb* pixels = reinterpret_cast<QRgb*>(reduced.bits());
    const std::size_t stride = std::size_t(reduced.bytesPerLine()) / sizeof(QRgb);
    QRgb lastColour = 0;
    QRgb lastEntry = 0; // no entry: entries are opaque
    forPainted(frame, m_transparent, [&](int x, int y, QRgb colour) {
        if (colour != lastColour || lastEntry == 0) {
            lastColour = colour;
            lastEntry = m_quantizer->nearestOf(colour);
        }
        pixels[std::size_t(y) * stride + std::size_t(x)] = lastEntry;
    });
    return reduced;
}

} // namespace zarvel::sheet
