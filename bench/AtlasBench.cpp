// render --trim --max-size 4096 of 100 generated items of 24 frames, both variants (a full
// run each time, without the record and build cache of the run before), against
// reading and composing their frames plus encoding the pages' PNGs; the pages' area against
// the trimmed frames'. And GIF colour reduction: encoding frames of many colours through the
// quantizer against today's path before it (Qt's own reduction, then the same encoding).
#include "GeneratedFolder.h"

#include <benchmark/benchmark.h>

#include "sheet/Atlas.h"
#include "sheet/GifWriter.h"
#include "cli/RenderRun.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "core/frame/FrameSheet.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <tuple>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// The folder name in root repeats this count as text, and a folder once marked complete is taken
// as it is, so a new count needs a new name there as well.
constexpr int kItems = 100;
const char* const kAnimations[] = {"sit", "walk", "jump"}; // 8 frames each

// Valid for k from 0 to 23, since k / 8 picks one of the three names: 0 gives sit_1.bmp, 11 gives
// walk_4.bmp (11 / 8 = 1, 11 % 8 + 1 = 4) and 23 gives jump_8.bmp.
std::string frameFile(int k)
{
    return std::string(kAnimations[k / 8]) + "_" + std::to_string(k % 8 + 1) + ".bmp";
}

// The key of the frame's block: "sit:1" for sit_1.bmp.
std::string frameBlockKey(int k)
{
    return zarvel::core::frameKey(frameFile(k));
}

// Puppies of 24 frames (both variants) and 100 items of 24 frames each, every item of its
// own size and colours, kept in the temporary folder for later runs.
struct AtlasFolder {
    // Initialised before the constructor body uses it, and ends in a slash because the paths below
    // are formed by plain appending.
    std::string root = (std::filesystem::temp_directory_path() / "zarvel-bench-atlas-100").string() + "/";

    AtlasFolder()
    {
        // "complete-keyed": folders of earlier runs keyed their blocks "sit_1" and are made again.
        if (std::filesystem::exists(root + "complete-keyed"))
            return;
        zarvel::core::PixelFormat format;
        format.bitsPerPixel = 24;
        for (const char* variant : {"puppy_f/", "puppy_m/"}) {
            std::filesystem::create_directories(root + variant);
            std::ofstream list(root + variant + std::string("liste.txt"), std::ios::binary);
            for (int k = 0; k < 24; ++k) {
                zarvel::core::Bitmap puppy(50, 60, format);
                puppy.fillRect(0, 0, 50, 60, 0xFFFFFF);
                puppy.fillRect(5, 4 + k % 4, 45, 60, 0x808080);
                puppy.fillRect(10, 10, 40, 30 + k % 8, 0x406080);
                zarvel::core::writeBmpFile(puppy, root + variant + frameFile(k));
                list << frameBlockKey(k) << "\r\nCenterX: 25\r\nCenterY: 0\r\n";
            }
        }
        for (int i = 0; i < kItems; ++i) {
            const std::string folder = root + "items/item" + std::to_string(i) + "/";
            std::filesystem::create_directories(folder);
            std::ofstream list(folder + "liste.txt", std::ios::binary);
            for (int k = 0; k < 24; ++k) {
                const int w = 20 + i % 23 + k % 5;
                const int h = 16 + i % 19 + k % 7;
                zarvel::core::Bitmap item(w, h, format);
                item.fillRect(0, 0, w, h, 0xFFFFFF);
                item.fillRect(1, 1, w - 1, h - 1, zarvel::core::TColor(0x102030 + i * 0x010203));
                item.fillRect(3, 2 + k % 3, w - 3, h / 2, zarvel::core::TColor(0x2040C0 + k * 0x040100));
                zarvel::core::writeBmpFile(item, folder + frameFile(k));
                list << frameBlockKey(k) << "\r\nCenterX: " << w / 2
                     << "\r\nCenterY: " << 20 + k % 6 << "\r\n";
            }
        }
        std::ofstream(root + "complete-keyed") << "";
    }

    // Whether every item checks without an error.
    bool checksWithoutErrors() const
    {
        for (int i = 0; i < kItems; ++i) {
            if (!::checksWithoutErrors(root + "items/item" + std::to_string(i) + "/", root, 24))
                return false;
        }
        return true;
    }

    zarvel::cli::RenderOptions options() const
    {
        zarvel::cli::RenderOptions options;
        for (int i = 0; i < kItems; ++i)
            options.itemFolders.push_back(root + "items/item" + std::to_string(i) + "/");
        options.itemFolder = options.itemFolders.front();
        options.puppiesFolder = root;
        options.variants = {zarvel::core::Variant::Female, zarvel::core::Variant::Male};
        options.transparent = true;
        options.trim = true;
        options.maxSize = 4096;
        options.sheetPath = root + "atlas.png";
        options.jsonPath = root + "atlas.json";
        return options;
    }
};

// Built on the first call, which both users make before their timed loop, so generating the files
// is in neither measurement.
AtlasFolder& atlasFolder()
{
    static AtlasFolder folder;
    return folder;
}

// The atlas folder, or null (the benchmark's set-up failed) when one of its items does not
// check without errors.
const AtlasFolder* checkedAtlasFolder(benchmark::State& state)
{
    static const bool clean = atlasFolder().checksWithoutErrors();
    if (!clean) {
        state.SkipWithError("an item of the generated atlas folder does not check without errors");
        return nullptr;
    }
    return &atlasFolder();
}

// The pages the atlas run wrote: the sheet, or its numbered pages.
std::vector<std::string> writtenPages(const std::string& path)
{
    if (QFile::exists(QString::fromStdString(path)))
        return {path};
    std::vector<std::string> pages;
    while (QFile::exists(QString::fromStdString(zarvel::sheet::pagePath(path, int(pages.size()), 2))))
        pages.push_back(zarvel::sheet::pagePath(path, int(pages.size()), 2));
    return pages;
}

void BM_RenderTrimmedAtlas100(benchmark::State& state)
{
    const AtlasFolder* folder = checkedAtlasFolder(state);
    if (!folder)
        return;
    const zarvel::cli::RenderOptions options = folder->options();
    for (auto _ : state) {
        if (!timeFullRender(state, options))
            return;
    }
    // The pages' area against that of the trimmed frames stored in them.
    double pagesArea = 0;
    double framesArea = 0;
    const std::vector<std::string> pages = writtenPages(options.sheetPath);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const QImage page(QString::fromStdString(pages[p]));
        pagesArea += double(page.width()) * page.height();
        const std::string json = pages.size() == 1 ? options.jsonPath : zarvel::sheet::pagePath(options.jsonPath, int(p), 2);
        QFile file(QString::fromStdString(json));
        file.open(QIODevice::ReadOnly);
        const QJsonObject frames = QJsonDocument::fromJson(file.readAll()).object()["frames"].toObject();
        std::set<std::tuple<int, int>> stored;
        for (const QString& key : frames.keys()) {
            const QJsonObject rect = frames[key].toObject()["frame"].toObject();
            if (stored.emplace(rect["x"].toInt(), rect["y"].toInt()).second)
                framesArea += double(rect["w"].toInt()) * rect["h"].toInt();
        }
    }
    state.counters["pages"] = double(pages.size());
    state.counters["area_ratio"] = pagesArea / framesArea;
}
BENCHMARK(BM_RenderTrimmedAtlas100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: every frame of every item read and composed on both puppies, and the pages'
// PNGs (as the run above wrote them) encoded the same way.
void BM_ComposeFramesAndEncodePages100(benchmark::State& state)
{
    const AtlasFolder* folder = checkedAtlasFolder(state);
    if (!folder)
        return;
    const zarvel::cli::RenderOptions options = folder->options();
    std::ostringstream errors;
    if (writtenPages(options.sheetPath).empty())
        zarvel::cli::runRender(options, errors);
    std::vector<QImage> pages;
    for (const std::string& path : writtenPages(options.sheetPath))
        pages.emplace_back(QString::fromStdString(path));
    zarvel::core::Bitmap preview;
    for (auto _ : state) {
        for (const std::string& folder : options.itemFolders) {
            const zarvel::core::FrameSheet sheet(folder, options.puppiesFolder);
            for (const auto variant : {zarvel::core::Variant::Female, zarvel::core::Variant::Male}) {
                for (int k = 0; k < 24; ++k)
                    sheet.compose(preview, frameFile(k), variant, zarvel::core::clWhite, options.tint);
            }
        }
        for (const QImage& page : pages) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setQuality(80);
            writer.write(page);
            benchmark::DoNotOptimize(png.size());
        }
    }
}
BENCHMARK(BM_ComposeFramesAndEncodePages100)->Unit(benchmark::kMillisecond)->Iterations(3);

// 24 frames of two 161 x 121 cells side by side, each of about 1,700 colours.
std::vector<QImage> manyColourFrames()
{
    std::vector<QImage> frames;
    for (int f = 0; f < 24; ++f) {
        QImage frame(322, 121, QImage::Format_RGB32);
        for (int y = 0; y < 121; ++y) {
            for (int x = 0; x < 322; ++x) {
                const int cx = x % 161;
                const double dx = (cx - 80) / 70.0;
                const double dy = (y - 60 - f % 4) / 55.0;
                // Dividing before multiplying makes the colours go in steps, 4 columns wide in red
                // and 2 rows high in green, which sets how many there are. The centre pixel (80,
                // 60) of frame 0 gets 20 * 3 + 40 = 100, 30 * 4 + 20 = 140 and 200 / 40 * 30 =
                // 150.
                frame.setPixel(x, y, dx * dx + dy * dy <= 1
                                         ? qRgb(cx / 4 * 3 + 40 + f, y / 2 * 4 + 20, (cx + 2 * y) / 40 * 30)
                                         : qRgb(255, 255, 255));
            }
        }
        frames.push_back(frame);
    }
    return frames;
}

void BM_GifQuantized(benchmark::State& state)
{
    const std::vector<QImage> frames = manyColourFrames();
    for (auto _ : state) {
        std::vector<int> quantised;
        benchmark::DoNotOptimize(zarvel::sheet::encodeGif(
            int(frames.size()), [&](int k) { return frames[std::size_t(k)]; }, std::vector<int>(frames.size(), 100),
            false, quantised));
    }
}
BENCHMARK(BM_GifQuantized)->Unit(benchmark::kMillisecond);

// Today's path before the quantizer: Qt's reduction to 256 colours without dithering, then
// the same encoding (of frames that need no further reduction).
void BM_GifQtReduction(benchmark::State& state)
{
    const std::vector<QImage> frames = manyColourFrames();
    for (auto _ : state) {
        std::vector<int> quantised;
        benchmark::DoNotOptimize(zarvel::sheet::encodeGif(
            int(frames.size()),
            [&](int k) {
                return frames[std::size_t(k)]
                    .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
                    .convertToFormat(QImage::Format_RGB32);
            },
            std::vector<int>(frames.size(), 100), false, quantised));
    }
}
BENCHMARK(BM_GifQtReduction)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
