/*
 * Encodes a sequence of images as an endlessly looping GIF in memory, using giflib. encodeGif goes
 * over the frames twice: the first pass collects their colours, gives frames of more than 256 to
 * the ColourReducer and settles whether one global table is enough; the second writes each frame
 * as indices into the global table or its own. Only the first image is kept between the passes, so
 * `frameAt` must return the same picture for the same number both times. Pixel rows are read as
 * QRgb, which requires images of 32 bits per pixel.
 */
#include "cli/GifWriter.h"

#include "cli/Quantize.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

namespace zarvel::cli {

namespace {

// The write callback of giflib: `UserData` is the vector passed to EGifOpen, and returning
// `length` reports the whole block as written.
int appendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

void check(int status, GifFileType* gif)
{
    if (status != GIF_OK)
        throw std::runtime_error(std::string("GIF encoding failed: ") + GifErrorString(gif->Error));
}

// A pixel as the key of its colour table entry: opaque, or 0 for the transparent colour.
QRgb keyOf(QRgb pixel, bool transparent)
{
    // Partial transparency is lost: 0x80FF0000 becomes the opaque key 0xFFFF0000, and only alpha 0
    // can give the transparent key.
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
    // A limit of 256 needs at least 1028 slots and gets 2048. The size must stay a power of two,
    // because `size - 1` serves as the mask for the slot number.
    while (size < 4 * (limit + 1))
        size *= 2;
    std::vector<QRgb> seen(size, 0);
    // Stores a key on first sight and tells whether it was new. The linear probing ends because
    // the search stops at `limit` + 1 colours, long before the table is full.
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
    // Sorting puts the transparent key 0 first. The early return above skips it, as a list over
    // the limit never becomes a table unreduced.
    std::sort(colours.begin(), colours.end());
    return colours;
}

// Owns the giflib table and frees it, so it must not be copied, or the table would be freed twice.
// `map` stays null when the table is not used, which GifFreeMapObject accepts.
struct ColourMap {
    ColorMapObject* map = nullptr;
    std::unordered_map<QRgb, GifByteType> index;
    ~ColourMap() { GifFreeMapObject(map); }
};

void fillMap(ColourMap& map, const std::vector<QRgb>& colours)
{
    // GIF tables have a power of two of entries: 5 colours take a table of 8, the rest filled with
    // black. More than 256 colours must not come here, since an index is a single byte.
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    std::vector<GifColorType> entries(std::size_t(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colours.size(); ++i) {
        entries[i] = GifColorType{GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])), GifByteType(qBlue(colours[i]))};
        map.index[colours[i]] = GifByteType(i);
    }
    map.map = GifMakeMapObject(size, entries.data());
    if (!map.map)
        throw std::bad_alloc();
}

void writeLoop(GifFileType* gif)
{
    // The widely supported looping extension: after the name comes a block of the sub-block number
    // 1 and a 16-bit repeat count, where 0 means without end.
    const unsigned char application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const unsigned char loopForever[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif);
    check(EGifPutExtensionBlock(gif, sizeof application, application), gif);
    check(EGifPutExtensionBlock(gif, sizeof loopForever, loopForever), gif);
    check(EGifPutExtensionTrailer(gif), gif);
}

} // namespace

std::vector<int> gifDelays(const std::vector<int>& delaysMs)
{
    std::vector<int> delays;
    long long start = 0;
    for (int delay : delaysMs) {
        const long long end = start + delay;
        // GIF counts in hundredths of a second. Rounding the frame's start and end times instead
        // of its length keeps errors from adding up: 15, 15, 15 ms give 2, 1, 2, together 5 for 45
        // ms, where rounding each alone would give 6.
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
    // The first frame sets the size of the GIF; the others must be as large, since their rows are
    // read with this width and height.
    QImage first = frameAt(0);
    const int width = first.width();
    const int height = first.height();

    // The colours of every frame, and of all of them together.
    std::vector<std::vector<QRgb>> colours;
    std::vector<QRgb> all;
    // Frames of more colours than a frame's table holds share one reduced palette.
    ColourReducer reducer(transparent);
    for (int f = 0; f < count; ++f) {
        const QImage image = f == 0 ? first : frameAt(f);
        colours.push_back(coloursOf(image, 256, transparent));
        if (colours.back().size() > 256)
            reducer.add(image);
        // Once past 256 the union need not grow. A frame of more than 256 colours pushes it over
        // by itself, so reduced frames always go with local tables.
        if (all.size() <= 256) {
            all.insert(all.end(), colours.back().begin(), colours.back().end());
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
        }
    }
    const bool global = all.size() <= 256;

    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (!gif)
        throw std::runtime_error(std::string("GIF encoding failed: ") + GifErrorString(error));
    try {
        EGifSetGifVersion(gif, true);
        ColourMap globalMap;
        if (global)
            fillMap(globalMap, all);
        check(EGifPutScreenDesc(gif, width, height, 8, 0, globalMap.map), gif);
        writeLoop(gif);

        std::vector<GifByteType> line(std::size_t(width), 0);
        for (int f = 0; f < count; ++f) {
            ColourMap localMap;
            QImage image = f == 0 ? first : frameAt(f);
            if (colours[std::size_t(f)].size() > 256) {
                // Every frame to be reduced was added in the first pass, so the reducer knows all
                // of them by now. The colours are collected again because the table must hold the
                // reduced ones.
                image = reducer.reduce(image);
                colours[std::size_t(f)] = coloursOf(image, 256, transparent);
                quantised.push_back(f);
            }
            if (!global)
                fillMap(localMap, colours[std::size_t(f)]);
            const ColourMap& map = global ? globalMap : localMap;

            GraphicsControlBlock control{};
            // With transparency each frame is cleared before the next, or its pixels would show
            // through the transparent parts of the following one.
            control.DisposalMode = transparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
            control.UserInputFlag = false;
            // `at` throws if there are fewer delays than frames.
            control.DelayTime = delays.at(std::size_t(f));
            control.TransparentColor = transparent ? map.index.at(0) : NO_TRANSPARENT_COLOR;
            GifByteType extension[4];
            const std::size_t length = EGifGCBToExtension(&control, extension);
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension), gif);

            check(EGifPutImageDesc(gif, 0, 0, width, height, false, global ? nullptr : localMap.map), gif);
            for (int y = 0; y < height; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                QRgb last = 1; // no key of the frame: opaque keys have alpha 255, the transparent one is 0
                GifByteType index = 0;
                for (int x = 0; x < width; ++x) {
                    if (keyOf(row[x], transparent) != last) { // runs of one colour are long
                        last = keyOf(row[x], transparent);
                        // The lookup finds each key because coloursOf gathered them from this same
                        // image with the same `transparent` flag.
                        index = map.index.at(last);
                    }
                    line[std::size_t(x)] = index;
                }
                check(EGifPutLine(gif, line.data(), width), gif);
            }
            if (frameDone)
                frameDone(f + 1);
        }
    } catch (...) {
        // Closing releases the giflib state; its own error is dropped in favour of the one being
        // rethrown.
        EGifCloseFile(gif, &error);
        throw;
    }
    // Closing writes the end of the GIF into `bytes`, so it must succeed before they are returned.
    // It stands outside the try block so that a failure here does not close `gif` a second time.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        throw std::runtime_error(std::string("GIF encoding failed: ") + GifErrorString(error));
    return bytes;
}

} // namespace zarvel::cli
