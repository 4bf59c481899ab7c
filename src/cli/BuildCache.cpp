/*
 * Turns composed units into flat byte strings and back, and derives the hashed keys their files
 * are named by. A key covers the inputs and options that shape a unit, so a changed input leads to
 * another file name and the old entry is simply not found. Writer and Reader are two halves of one
 * untagged layout: store and load must handle the same fields in the same order. Pages are kept
 * apart from units, under a key made from their pixels. loadPage and storePage note the page keys
 * in m_pages, and keepOnly deletes by that set, so it belongs after the page work of a run.
 */
#include "cli/BuildCache.h"

#include "cli/CacheFile.h"
#include "cli/ItemRows.h"
#include "cli/OutputRecord.h"
#include "core/files/ContentHash.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"
#include "core/files/SafeFile.h"

#include <cstring>
#include <filesystem>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::cli {

namespace {

// Goes into unitKey and runKeyOf and also stands at the head of a stored unit. Changing it makes
// the existing entries unfindable, which is what a change to the layout of Writer and Reader
// needs.
constexpr const char* kMagic = "zarvel-unit-4";

// Appends values with no tags or field names, so their meaning rests on order alone; text and
// lists carry their length in front.
class Writer {
public:
    // The raw bytes in the machine's own byte order: an entry can be read back only where long
    // long has the same size and order.
    void number(long long value) { m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void text(const std::string& value)
    {
        number((long long)value.size());
        m_bytes += value;
    }
    void image(const QImage& image)
    {
        // A null image is the single number -1, which no real format has; Reader::image returns on
        // it before looking for a size.
        number(image.isNull() ? -1 : (long long)image.format());
        if (image.isNull())
            return;
        number(image.width());
        number(image.height());
        // Whole scan lines go in, padding included: an 8-bit image 5 pixels wide takes 8 bytes a
        // row. The row length is not stored, since Reader gets it from an image it makes with the
        // same width and format.
        const std::size_t line = std::size_t(image.bytesPerLine());
        for (int y = 0; y < image.height(); ++y)
            m_bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), line);
        const QVector<QRgb> table = image.colorTable();
        number(table.size());
        for (QRgb entry : table)
            number(entry);
    }
    void frame(const SheetFrame& f)
    {
        // Reader::frame takes these fields back in exactly this order: the name, twelve numbers,
        // the prefix.
        text(f.name);
        for (long long v : {(long long)f.variant, (long long)f.column, (long long)f.x, (long long)f.y,
                            (long long)f.composed, (long long)f.width, (long long)f.height, (long long)f.sourceX,
                            (long long)f.sourceY, (long long)f.order, (long long)f.pivotX, (long long)f.pivotY})
            number(v);
        text(f.prefix);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Walks through bytes it does not own, so they must outlive it; load keeps them in a local for
// that. The take-outs check the room left before they move m_at, and bad content is told by an
// exception that load turns into a miss.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    long long number()
    {
        long long value = 0;
        // Checked before the copy; memcpy is used because a number can start at any offset after a
        // text or a pixel row, not just at an aligned one.
        need(sizeof value);
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    std::string text()
    {
        const long long size = number();
        // Tested while still signed: cast to size_t, -1 would become the largest possible size.
        if (size < 0)
            throw std::runtime_error("bad cache entry");
        need(std::size_t(size));
        std::string value(m_bytes.substr(m_at, std::size_t(size)));
        m_at += std::size_t(size);
        return value;
    }
    QImage image()
    {
        const long long format = number();
        if (format < 0)
            return QImage();
        const long long width = number();
        const long long height = number();
        // The bounds come before the casts to int, and keep width * height at 2^32 or less, which
        // long long holds.
        if (width < 0 || height < 0 || width > 65536 || height > 65536 || format >= QImage::NImageFormats)
            throw std::runtime_error("bad cache entry");
        // QImage reports a failed allocation by being null, so null with a nonzero area is thrown
        // on before any row is copied into it. An image with no area is null too, and passes.
        QImage image{int(width), int(height), QImage::Format(format)};
        if (image.isNull() && width * height > 0)
            throw std::bad_alloc();
        const std::size_t line = std::size_t(image.bytesPerLine());
        for (int y = 0; y < image.height(); ++y) {
            need(line);
            std::memcpy(image.scanLine(y), m_bytes.data() + m_at, line);
            m_at += line;
        }
        const long long entries = number();
        // An indexed image of 8 bits has at most 256 colours, so a larger count cannot come from a
        // sound entry.
        if (entries < 0 || entries > 256)
            throw std::runtime_error("bad cache entry");
        QVector<QRgb> table;
        for (long long k = 0; k < entries; ++k)
            table.push_back(QRgb(number()));
        if (!table.isEmpty())
            image.setColorTable(table);
        return image;
    }
    SheetFrame frame()
    {
        // One statement for each field keeps the reads in the order of Writer::frame; a field
        // added or moved here must move there as well, with a new kMagic.
        SheetFrame f;
        f.name = text();
        f.variant = int(number());
        f.column = int(number());
        f.x = int(number());
        f.y = int(number());
        f.composed = number() != 0;
        f.width = int(number());
        f.height = int(number());
        f.sourceX = int(number());
        f.sourceY = int(number());
        f.order = int(number());
        f.pivotX = int(number());
        f.pivotY = int(number());
        f.prefix = text();
        return f;
    }
    bool done() const { return m_at == m_bytes.size(); }

private:
    void need(std::size_t size) const
    {
        // Compares with what is left instead of adding size to m_at, as that sum could wrap for a
        // huge size. The subtraction cannot, because m_at never passes the end.
        if (m_bytes.size() - m_at < size)
            throw std::runtime_error("bad cache entry");
    }
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

bool isEntryName(const std::string& name)
{
    // Only length and ending are looked at: 16 characters of key and 5 of ending, 21 in all. A
    // temporary file of an entry is longer and so does not match.
    return name.size() == 16 + 5 && name.compare(16, 5, ".unit") == 0;
}

bool isPageName(const std::string& name)
{
    return name.size() == 16 + 5 && name.compare(16, 5, ".page") == 0;
}

// The key of a page's PNG file: its pixels and the encoder's settings (a change of the
// encoder that changes its bytes changes this mark).
std::string pageKey(const QImage& page)
{
    core::ContentHasher key;
    key.add("png: level 8, deflate blocks of an eighth, palette tried filtered and not");
    key.add(std::to_string(page.width()) + "x" + std::to_string(page.height()) + "/" + std::to_string(page.format()));
    // The bytes of the pixels without the row padding, 5 of the 8 bytes for 5 pixels of 8 bits.
    // Padding has no defined content, and would give equal pages different keys.
    const std::size_t line = std::size_t(page.width()) * std::size_t(page.depth()) / 8;
    for (int y = 0; y < page.height(); ++y)
        key.add(std::string_view(reinterpret_cast<const char*>(page.constScanLine(y)), line));
    for (QRgb entry : page.colorTable())
        key.add(std::to_string(entry));
    return key.hex();
}

// The temporary file of an entry (CacheFile.cpp: NAME.tmpPID-N) whose process is gone.
bool isLeftover(const std::string& name)
{
    // For "0123456789abcdef.unit.tmp4711-3", at is 21 and dash is 29, so the process number is the
    // 4 characters from 25: "4711". An empty number (dash right after ".tmp") is refused, as stol
    // would throw on it.
    const std::size_t at = name.rfind(".tmp");
    const std::size_t dash = name.find('-', at);
    if (at == std::string::npos || dash == std::string::npos || dash == at + 4)
        return false;
    const std::string pid = name.substr(at + 4, dash - at - 4);
    // Nine digits at most, so that the number fits both stol and pid_t.
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9)
        return false;
    // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone counts as gone:
    // EPERM means it is alive under another user, and may still be writing.
    return ::kill(pid_t(std::stol(pid)), 0) != 0 && errno == ESRCH;
}

} // namespace

std::string unitKey(const RenderOptions& options, const RenderUnit& unit, bool withCells, bool withImage,
                    FileHashes* hashes)
{
    core::ContentHasher key;
    key.add(kMagic);
    std::string letters;
    for (const core::Variant variant : options.variants)
        letters += core::variantLetter(variant);
    key.add(letters);
    // withCells and withImage are part of the key because they change what a stored unit contains.
    // Of the GIF folder only whether there is one counts, so writing the GIFs elsewhere does not
    // change the key.
    for (long long value : {(long long)options.background, (long long)options.transparent, (long long)options.tint,
                            (long long)options.firstRow, (long long)options.lastRow, (long long)options.scale,
                            (long long)options.columns, (long long)options.layer, (long long)options.trim,
                            (long long)options.strictColours, (long long)withCells, (long long)withImage,
                            (long long)!options.gifFolder.empty(), (long long)options.delayMs, (long long)options.pivots})
        key.add(std::to_string(value));
    for (const auto& [animation, delay] : options.animationDelays)
        key.add(animation + "=" + std::to_string(delay));
    key.add(unit.prefix);
    // --layer outfit: the outfit as worn (its files are among the inputs below).
    if (options.layer == core::Layer::Outfit) {
        // Added for this layer alone, so that editing an outfit leaves the keys of units of other
        // layers as they were.
        key.add("outfit " + options.outfit);
        for (const core::DressedItem& item : options.dressed) {
            key.add(item.folder + (item.behind ? " behind" : ""));
            for (const auto& [from, to] : item.colours)
                key.add(std::to_string(from) + "=" + std::to_string(to));
        }
    }
    key.add(unit.colourway);
    for (const auto& [from, to] : unit.colours)
        key.add(std::to_string(from) + "=" + std::to_string(to));
    // The files read: the item's and the figure's lists, the item's bitmaps and the puppy
    // bitmaps of the same names (their names and their content).
    sheet::SheetLayout item = options; // the layout alone: not the pack's lists of items
    // The copy of the layout is pointed at this unit's folder, so renderInputs lists the files of
    // this unit.
    item.itemFolder = unit.folder;
    for (const std::string& path : renderInputs(item)) {
        // The name without its folder, together with the content: the same files under another
        // folder add the same pieces.
        key.add(core::namePart(path));
        key.add(hashes ? hashes->of(path) : contentOf(path));
    }
    return key.hex();
}

std::string runKeyOf(const RenderOptions& options, const CacheUse& use, const std::string& recordPath)
{
    core::ContentHasher key;
    key.add(kMagic);
#ifdef ZARVEL_VERSION
    // unitKey leaves the version out, so a new version changes the run's key while stored units
    // can still be found.
    key.add(ZARVEL_VERSION);
#endif
    // The order counts: the same units in another sequence give another run key.
    for (const std::string& unit : use.inOrder)
        key.add(unit);
    // The outputs by their place beside the record (which is where the record is found).
    for (const std::string* text : {&options.sheetPath, &options.jsonPath, &options.gifPath, &options.gifFolder,
                                    &options.phaserPath, &options.godot3Path, &options.godot4Path})
        key.add(text->empty() ? std::string() : pathInRecord(recordPath, *text) + "|" + core::namePart(*text));
    key.add(options.prefix);
    // Holds options that unitKey does not, such as padding, extrude and maxSize: changing one of
    // them changes the run's key while the units can be reused.
    for (long long value : {(long long)options.frameNames, (long long)options.delayMs, (long long)options.pack,
                            (long long)options.trim, (long long)options.padding, (long long)options.extrude,
                            (long long)options.maxSize, (long long)options.powerOfTwo, (long long)options.alphaBleed,
                            (long long)options.keepGoing, (long long)options.repack, (long long)options.transparent,
                            (long long)options.background})
        key.add(std::to_string(value));
    for (const auto& [animation, delay] : options.animationDelays)
        key.add(animation + "=" + std::to_string(delay));
    for (const std::string& folder : options.itemFolders)
        key.add(folder);
    // The outfits written into the JSON's meta.
    for (const core::PackOutfit& outfit : options.outfits) {
        key.add("outfit " + outfit.name);
        for (const core::OutfitItem& item : outfit.items)
            key.add(item.item + "@" + item.colourway + (item.behind ? " behind" : ""));
    }
    return key.hex();
}

bool BuildCache::load(const std::string& key, ComposedUnit& unit) const
{
    // Everything is read into a local unit and moved out at the end, so a false return leaves the
    // caller's unit untouched.
    try {
        const std::optional<std::string> bytes = readCacheFile(m_folder + key + ".unit");
        if (!bytes)
            return false;
        Reader in(*bytes);
        if (in.text() != kMagic)
            return false;
        ComposedUnit read;
        read.errors = in.text();
        read.sheet.image = in.image();
        read.sheet.rowsRendered = int(in.number());
        read.sheet.failures = int(in.number());
        read.sheet.gifsFailed = in.number() != 0;
        // The counts need no upper bound: each round reads through need, which throws once the
        // bytes run out.
        const long long gifs = in.number();
        for (long long k = 0; k < gifs; ++k) {
            // Read in a statement of its own: with both calls as arguments of emplace_back, C++
            // would not fix which runs first, and name and bytes could be swapped.
            std::string name = in.text();
            read.sheet.gifs.emplace_back(std::move(name), in.text());
        }
        const long long frames = in.number();
        for (long long k = 0; k < frames; ++k)
            read.sheet.frames.push_back(in.frame());
        const long long cells = in.number();
        for (long long k = 0; k < cells; ++k) {
            AtlasCell cell;
            cell.frame = in.frame();
            cell.image = in.image();
            read.cells.push_back(std::move(cell));
        }
        // Bytes left over mean the entry does not have the layout read here, even though no single
        // field failed.
        if (!in.done())
            return false;
        unit = std::move(read);
        return true;
    } catch (const std::exception&) {
        // Covers the Reader's own errors and bad_alloc alike: to the caller the entry is just
        // missing.
        return false;
    }
}

bool BuildCache::store(const std::string& key, const ComposedUnit& unit) const
{
    // The sequence below is the file layout that load expects; the two have to be changed
    // together.
    Writer out;
    out.text(kMagic);
    out.text(unit.errors);
    out.image(unit.sheet.image);
    out.number(unit.sheet.rowsRendered);
    out.number(unit.sheet.failures);
    out.number(unit.sheet.gifsFailed);
    out.number((long long)unit.sheet.gifs.size());
    for (const auto& [name, bytes] : unit.sheet.gifs) {
        out.text(name);
        out.text(bytes);
    }
    out.number((long long)unit.sheet.frames.size());
    for (const SheetFrame& frame : unit.sheet.frames)
        out.frame(frame);
    out.number((long long)unit.cells.size());
    for (const AtlasCell& cell : unit.cells) {
        out.frame(cell.frame);
        out.image(cell.image);
    }
    return writeCacheFile(m_folder + key + ".unit", out.bytes(), m_protection); // else composed again next time
}

std::optional<std::string> BuildCache::loadPage(const QImage& page) const
{
    const std::string key = pageKey(page);
    std::optional<std::string> png = readCacheFile(m_folder + key + ".page");
    // Marks the page as in use, so keepOnly leaves its file; m_pages is mutable for this, as the
    // method is const.
    if (png)
        m_pages.insert(key);
    return png;
}

void BuildCache::storePage(const QImage& page, const std::string& png) const
{
    const std::string key = pageKey(page);
    // Marked only after a successful write.
    if (writeCacheFile(m_folder + key + ".page", png, m_protection))
        m_pages.insert(key);
}

void BuildCache::keepOnly(const std::set<std::string>& keys, bool pages) const
{
    // With an error_code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        // The tests exclude one another by name, and a file matching none of them stays, as
        // inputs.stamps does. An entry or page to be kept falls through to isLeftover, which is
        // false for it since its name has no ".tmp".
        if (isEntryName(name) && !keys.count(name.substr(0, 16)))
            ::unlink(entry.path().c_str());
        else if (pages && isPageName(name) && !m_pages.count(name.substr(0, 16)))
            ::unlink(entry.path().c_str());
        else if (isLeftover(name))
            ::unlink(entry.path().c_str());
    }
}

} // namespace zarvel::cli
