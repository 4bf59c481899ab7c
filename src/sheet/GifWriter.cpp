#include "sheet/GifWriter.h"

#include "sheet/GifStream.h"
#include "sheet/Quantize.h"

#include <QRect>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

namespace zarvel::sheet {

namespace {

// A pixel as the key of its colour table entry: opaque, or 0 for the transparent colour.
QRgb keyOf(QRgb pixel, bool transparent)
{
    return transparent && qAlpha(pixel) == 0 ? 0 : pixel | 0xFF000000u;
}

// The distinct colours of a frame, at most `limit` + 1 of them (more are not looked for);
// with `transparent`, the transparent colour (0) is always one of them.
std::vector<QRgb> coloursOf(const QImage& image, std::size_t limit, bool transparent)
{
    std::vector<QRgb> colours;
    if (transparent)
        colours.push_back(0);
    // The opaque colours seen, in an open-addressed table at most a quarter full (0: free; an
    // opaque key is never 0).
    std::size_t size = 16;
    while (size < 4 * (limit + 1))
        size *= 2;
    std::vector<QRgb> seen(size, 0);
    const auto firstSeen = [&](QRgb key) {
        std::size_t i = std::size_t(key * 2654435761u) & (size - 1);
        for (; seen[i] != 0; i = (i + 1) & (size - 1)) {
            if (seen[i] == key)
                return false;
        }
        seen[i] = key;
        return true;
    };
    QRgb last = 0;
    bool any = false;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb c = keyOf(row[x], transparent);
            if (any && c == last)
                continue;
            any = true;
            last = c;
            if (c != 0 && firstSeen(c)) {
                colours.push_back(c);
                if (colours.size() > limit)
                    return colours;
            }
        }
    }
    std::sort(colours.begin(), colours.end());
    return colours;
}

// A colour table: its colours by index, and the index of each.
struct ColourTable {
    std::vector<QRgb> colours;
    std::unordered_map<QRgb, std::uint8_t> index;

    explicit ColourTable(std::vector<QRgb> entries = {}) : colours(std::move(entries))
    {
        for (std::size_t i = 0; i < colours.size(); ++i)
            index.emplace(colours[i], std::uint8_t(i));
    }
};

// Where two frames of keys differ, as a rectangle (empty when nowhere); `differs(a, b)` tells.
template <class Differs>
QRect changedArea(const std::vector<QRgb>& from, const std::vector<QRgb>& to, int width, int height, Differs differs)
{
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const QRgb* a = from.data() + std::size_t(y) * std::size_t(width);
        const QRgb* b = to.data() + std::size_t(y) * std::size_t(width);
        int first = 0;
        while (first < width && !differs(a[first], b[first]))
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (!differs(a[last], b[last]))
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(left, top, right - left + 1, bottom - top + 1);
}

// The keys of a frame's pixels, row by row.
std::vector<QRgb> keysOf(const QImage& image, bool transparent)
{
    std::vector<QRgb> keys(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb* to = keys.data() + std::size_t(y) * std::size_t(image.width());
        for (int x = 0; x < image.width(); ++x)
            to[x] = keyOf(row[x], transparent);
    }
    return keys;
}

// A key no pixel has: opaque keys have alpha 255, the transparent one is 0.
constexpr QRgb kNoKey = 1;

// A frame coded but not yet written: a frame after it that shows the same adds its delay.
struct PendingFrame {
    int disposal;
    int delay;
    int transparentIndex;
    QRect area;
    std::vector<QRgb> colours;
    std::vector<std::uint8_t> indices;
    int minimumBits;

    void writeTo(GifStream& stream) const
    {
        stream.frame(disposal, delay, transparentIndex, area.left(), area.top(), area.width(), area.height(), colours,
                     indices, minimumBits);
    }
};

// How many frames' redrawn colours are weighed for the global table when the frames have
// too many colours together for one.
constexpr std::size_t kRedrawnSets = 256;

} // namespace

std::vector<int> gifDelays(const std::vector<int>& delaysMs)
{
    std::vector<int> delays;
    long long start = 0;
    for (int delay : delaysMs) {
        const long long end = start + delay;
        delays.push_back(int((end + 5) / 10 - (start + 5) / 10));
        start = end;
    }
    return delays;
}

std::vector<unsigned char> encodeGif(int count, const std::function<QImage(int)>& frameAt,
                                     const std::vector<int>& delaysMs, bool transparent, std::vector<int>& quantised,
                                     const std::function<void(int)>& frameDone)
{
    const std::vector<int> delays = gifDelays(delaysMs);
    std::vector<unsigned char> bytes;
    if (count <= 0)
        return bytes;
    QImage first = frameAt(0);
    const int width = first.width();
    const int height = first.height();

    // The colours of every frame, and of all of them together.
    std::vector<std::vector<QRgb>> colours;
    std::vector<QRgb> all;
    // Frames of more colours than a frame's table holds share one reduced palette.
    ColourReducer reducer(transparent);
    // How many frames redraw each colour where they differ from the frame before.
    std::unordered_map<QRgb, int> redrawn;
    std::vector<std::vector<QRgb>> redrawnSets; // of the first frames after the first
    std::vector<QRgb> before;
    for (int f = 0; f < count; ++f) {
        const QImage image = f == 0 ? first : frameAt(f);
        std::vector<QRgb> keys = keysOf(image, transparent);
        if (f > 0) {
            // Where the frame before must be cleared, this one redraws what that one drew,
            // which may be all of it: counted as the whole frame.
            const bool clears = transparent
                && !changedArea(before, keys, width, height, [](QRgb a, QRgb b) { return a != 0 && b == 0; }).isEmpty();
            const QRect area = clears ? QRect(0, 0, width, height)
                                      : changedArea(before, keys, width, height, [](QRgb a, QRgb b) { return a != b; });
            std::unordered_map<QRgb, bool> seen;
            for (int y = area.top(); y <= area.bottom() && !area.isEmpty(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    seen.emplace(keys[std::size_t(y) * std::size_t(width) + std::size_t(x)], true);
            for (const auto& colour : seen)
                ++redrawn[colour.first];
            if (redrawnSets.size() < kRedrawnSets) {
                redrawnSets.emplace_back();
                for (const auto& colour : seen)
                    redrawnSets.back().push_back(colour.first);
            }
        }
        before = std::move(keys);
        colours.push_back(coloursOf(image, 256, transparent));
        if (colours.back().size() > 256)
            reducer.add(image);

        if (all.size() <= 256) {
            all.insert(all.end(), colours.back().begin(), colours.back().end());
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
        }
    }
    const bool global = all.size() <= 256;
    // The transparent colour also stands for pixels a frame leaves as the one before showed
    // them; an opaque animation takes it into its table where that does not make the table
    // (a power of two) larger. It comes first, then the colours most frames redraw: a frame
    // that redraws a few of them codes its pixels with fewer bits.
    const auto withClear = [transparent](std::vector<QRgb>& table) {
        if (!transparent && !table.empty() && table.size() < (std::size_t(1) << tableBits(table.size())))
            table.insert(table.begin(), 0);
    };
    if (global) {
        std::stable_sort(all.begin(), all.end(), [&](QRgb a, QRgb b) {
            return a == 0 ? b != 0 : b == 0 ? false : redrawn[a] > redrawn[b];
        });
        withClear(all);
    } else {
        // Too many colours for one table: the global one gathers the colours that the
        // frames redraw, the fewest first, while they fit, and a frame whose rectangle shows
        // only those needs no table of its own.
        std::sort(redrawnSets.begin(), redrawnSets.end(),
                  [](const std::vector<QRgb>& a, const std::vector<QRgb>& b) { return a.size() < b.size(); });
        const std::size_t room = transparent ? 255 : 256; // beside the transparent colour, or all
        std::set<QRgb> gathered;
        for (const std::vector<QRgb>& set : redrawnSets) {
            std::set<QRgb> more = gathered;
            for (const QRgb c : set) {
                if (c != 0)
                    more.insert(c);
            }
            if (more.size() <= room)
                gathered.swap(more);
        }
        all.assign(gathered.begin(), gathered.end());
        if (transparent)
            all.insert(all.begin(), 0);
        else
            withClear(all);
    }
    const ColourTable globalTable(all);
    GifStream stream(width, height, globalTable.colours);
    stream.loopForever();

    // Each frame draws only the rectangle where it differs from what shows before it,
    // its pixels that stay as they were transparent where that codes shorter. A frame is
    // disposed of to the background (transparent) only where the next frame shows
    // transparent pixels it drew opaque; otherwise it stays under the next.
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    std::vector<QRgb> shown(pixels, transparent ? 0 : kNoKey); // before the frame is drawn
    const auto prepared = [&](int f) {
        QImage image = f == 0 ? first : frameAt(f);
        if (colours[std::size_t(f)].size() > 256) {
            image = reducer.reduce(image);
            colours[std::size_t(f)] = coloursOf(image, 256, transparent);
            quantised.push_back(f);
        }
        return keysOf(image, transparent);
    };
    std::vector<QRgb> current = prepared(0);
    std::vector<QRgb> drawn;
    std::vector<std::uint8_t> indices;
    std::optional<PendingFrame> pending; // written once the next frame is known to differ
    for (int f = 0; f < count; ++f) {
        std::vector<QRgb> next = f + 1 < count ? prepared(f + 1) : std::vector<QRgb>();
        QRect area = changedArea(shown, current, width, height, [](QRgb a, QRgb b) { return a != b; });
        QRect cleared;
        if (transparent && !next.empty())
            cleared = changedArea(current, next, width, height, [](QRgb a, QRgb b) { return a != 0 && b == 0; });
        area = area.united(cleared);
        if (area.isEmpty() && pending) {
            // The frame shows what the one before does: that one shows longer instead.
            pending->delay += delays.at(std::size_t(f));
            current = std::move(next);
            if (frameDone)
                frameDone(f + 1);
            continue;
        }
        if (area.isEmpty())
            area = QRect(0, 0, 1, 1);

        // The frame's pixels: every pixel its colour, or (kNoKey) left as shown where it
        // stays in runs of at least `run` (1: all of them). Each is coded through the global
        // table when that holds its colours, else through a table of its own colours; the
        // shortest file, table included, is kept, with codes as narrow as its indices allow.
        std::optional<PendingFrame> best;
        std::size_t bestSize = 0;
        for (const int run : {0, 1, 2, 3, 5, 8}) {
            drawn.clear();
            bool anyLeft = false;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const std::size_t row = std::size_t(y) * std::size_t(width);
                for (int x = area.left(); x <= area.right();) {
                    int end = x;
                    while (end <= area.right() && run > 0 && shown[row + std::size_t(end)] == current[row + std::size_t(end)])
                        ++end;
                    if (end > x && end - x >= run) {
                        drawn.insert(drawn.end(), std::size_t(end - x), kNoKey);
                        anyLeft = true;
                        x = end;
                        continue;
                    }
                    for (end = std::max(end, x + 1); x < end; ++x)
                        drawn.push_back(current[row + std::size_t(x)]);
                }
            }
            const bool clearNeeded = transparent || anyLeft;
            std::vector<QRgb> own;
            std::unordered_map<QRgb, bool> seen;
            for (const QRgb key : drawn) {
                if (key != kNoKey && key != 0 && seen.emplace(key, true).second)
                    own.push_back(key);
            }
            const bool inGlobal = (!clearNeeded || globalTable.index.count(0) > 0)
                && std::all_of(own.begin(), own.end(), [&](QRgb c) { return globalTable.index.count(c) > 0; });
            if (inGlobal) {
                own.clear();
            } else {
                if (own.size() + (clearNeeded ? 1 : 0) > 256)
                    continue; // no room to leave pixels as shown beside the colours
                std::sort(own.begin(), own.end());
                if (clearNeeded)
                    own.insert(own.begin(), 0);
            }
            const ColourTable localTable(own);
            const ColourTable& table = inGlobal ? globalTable : localTable;
            indices.clear();
            std::uint8_t highest = 0;
            const std::uint8_t clearIndex = clearNeeded ? table.index.at(0) : 0;
            QRgb last = kNoKey ^ 2u;
            std::uint8_t index = 0;
            for (const QRgb key : drawn) {
                if (key != last) {
                    last = key;
                    index = key == kNoKey ? clearIndex : table.index.at(key);
                    highest = std::max(highest, index);
                }
                indices.push_back(index);
            }
            const int bits = std::max(2, tableBits(std::size_t(highest) + 1));
            const std::size_t size = lzwData(indices, bits).size()
                + (own.empty() ? 0 : 3 * (std::size_t(1) << tableBits(own.size())));
            if (!best || size < bestSize) {
                bestSize = size;
                best = PendingFrame{cleared.isEmpty() ? 1 : 2, delays.at(std::size_t(f)),
                                    clearNeeded ? int(clearIndex) : -1, area, own, indices, bits};
            }
        }
        if (pending)
            pending->writeTo(stream);
        pending = std::move(best);

        shown = std::move(current);
        if (!cleared.isEmpty()) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                std::fill_n(shown.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(width) + std::size_t(area.left())),
                            area.width(), QRgb(0));
        }
        current = std::move(next);
        if (frameDone)
            frameDone(f + 1);
    }
    if (pending)
        pending->writeTo(stream);
    return stream.finish();
}

} // namespace zarvel::sheet
