// What render and export write is as small as the best tools make the same pixels: PNG
// files against optipng -o2, each decoding to exactly the pixels encoded.
#include "sheet/GifWriter.h"
#include "sheet/PngEncoder.h"
#include "cli/PngTransfer.h"
#include "cli/RenderRun.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace zarvel;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";
const std::string kSampleItem = kProgramFolder + "tep_kleider/kleid/";

std::string tool(const char* name)
{
    return QStandardPaths::findExecutable(name).toStdString();
}

long long fileSize(const std::string& path)
{
    return QFile(QString::fromStdString(path)).size();
}

// The size optipng -o2 makes of a copy of the file.
long long optimisedSize(const std::string& optipng, const std::string& path, const std::string& folder)
{
    const std::string copy = folder + "optimised.png";
    QFile::remove(QString::fromStdString(copy));
    EXPECT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(copy)));
    const std::string command = "'" + optipng + "' -quiet -o2 '" + copy + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return fileSize(copy);
}

// Sheets, a packed page, exported frames and an image of more than 256 colours (with
// transparent blocks whose colours are kept): each PNG is within 10% of what optipng -o2
// makes of it, and decodes to exactly its pixels.
TEST(OutputSize, PngFilesAreWithinATenthOfOptipng)
{
    const std::string optipng = tool("optipng");
    if (optipng.empty())
        GTEST_SKIP() << "optipng is not installed (bash scripts/setup.sh test installs it)";
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    std::vector<std::string> files;
    const auto render = [&](const std::string& name, int scale, bool transparent, bool trim) {
        cli::RenderOptions options;
        options.itemFolder = kSampleItem;
        options.itemFolders = {kSampleItem};
        options.puppiesFolder = kProgramFolder;
        options.variants = {core::Variant::Female, core::Variant::Male};
        options.scale = scale;
        options.transparent = transparent;
        options.trim = trim;
        options.sheetPath = root + name;
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        files.push_back(options.sheetPath);
    };
    render("sheet.png", 1, false, false);
    render("transparent.png", 1, true, false);
    render("scale3.png", 3, true, false);
    render("page.png", 2, true, true);
    cli::ExportOptions exported;
    exported.itemFolder = kSampleItem;
    exported.outFolder = root + "frames";
    std::ostringstream out;
    std::ostringstream errors;
    ASSERT_EQ(cli::runExport(exported, out, errors), 0) << errors.str();
    files.push_back(exported.outFolder + "/sit_1.png");
    files.push_back(exported.outFolder + "/walk_8.png");

    QImage colours(322, 121, QImage::Format_ARGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgba(x * 255 / 322, y * 2, (x + 2 * y) & 0xFF, (x / 40 + y / 30) % 3 == 0 ? 0 : 255));
    const std::string encoded = sheet::encodePng(colours);
    files.push_back(root + "colours.png");
    std::ofstream(files.back(), std::ios::binary).write(encoded.data(), std::streamsize(encoded.size()));
    QImage decoded(QString::fromStdString(files.back()));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), colours) << "colours under alpha 0 kept too";

    for (const std::string& file : files) {
        const long long ours = fileSize(file);
        const long long best = optimisedSize(optipng, file, root);
        ASSERT_GT(ours, 0) << file;
        EXPECT_LE(ours * 10, best * 11) << file << ": " << ours << " bytes, optipng -o2 " << best;
        const QImage mine(QString::fromStdString(file));
        const QImage theirs(QString::fromStdString(root + "optimised.png"));
        EXPECT_EQ(mine.convertToFormat(QImage::Format_ARGB32), theirs.convertToFormat(QImage::Format_ARGB32)) << file;
    }
}

// Frames of a sprite walking over a still backdrop: some pixels turn transparent that the
// frame before drew, one frame repeats the one before, and with `manyColours` each frame
// brings colours of its own (more than 256 in all, so each takes its own table).
std::vector<QImage> walkingFrames(bool transparent, bool manyColours)
{
    std::vector<QImage> frames;
    for (int f = 0; f < 8; ++f) {
        const int step = f == 5 ? 4 : f; // frame 5 repeats frame 4
        QImage image(120, 80, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(transparent ? qRgba(0, 0, 0, 0) : qRgb(240, 240, 250));
        for (int y = 50; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                image.setPixel(x, y, qRgb(40 + x / 10 * 8, 120, 40)); // the ground
        for (int y = 20; y < 50; ++y) {
            for (int x = 10 + step * 9; x < 34 + step * 9; ++x) {
                const int shade = manyColours ? (x * 7 + y * 3 + step * 40) & 0xFF : (y / 5) * 30;
                image.setPixel(x, y, qRgb(200, shade, 255 - shade));
            }
        }
        if (transparent && step % 3 == 2)
            for (int y = 60; y < 70; ++y)
                for (int x = 20 + step * 5; x < 40 + step * 5; ++x)
                    image.setPixel(x, y, qRgba(0, 0, 0, 0)); // a hole in the ground
        frames.push_back(image);
    }
    return frames;
}

// The GIF shows every frame exactly (Qt's reader composes each as a viewer does, with the
// disposals), each at its time and for as long as asked; and it is no larger than gifsicle -O3 makes of the same
// frames (given whole, as gifsicle --unoptimize writes them).
TEST(OutputSize, GifFramesDecodeExactlyAndAreNoLargerThanGifsicle)
{
    const std::string gifsicle = tool("gifsicle");
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    for (const bool transparent : {false, true}) {
        for (const bool manyColours : {false, true}) {
            const std::vector<QImage> frames = walkingFrames(transparent, manyColours);
            const std::vector<int> delays{100, 100, 200, 100, 100, 100, 300, 100};
            std::vector<int> quantised;
            const std::vector<unsigned char> gif
                = sheet::encodeGif(int(frames.size()), [&](int k) { return frames[std::size_t(k)]; }, delays, transparent, quantised);
            const std::string what = std::string(transparent ? "transparent" : "opaque") + (manyColours ? ", many colours" : "");
            ASSERT_TRUE(quantised.empty()) << what;

            // Each frame decoded is the frame shown at its start, for as long as the frames
            // that show the same in a row (a repeated frame lengthens the one before).
            QByteArray bytes(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size()));
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer, "gif");
            // Frame 5 repeats frame 4; with a transparent background it still clears the
            // sprite's trail for frame 6, and so stays a frame of its own.
            ASSERT_EQ(reader.imageCount(), int(frames.size()) - (transparent ? 0 : 1)) << what;
            std::size_t f = 0;
            for (int k = 0; k < reader.imageCount(); ++k) {
                const QImage shown = reader.read().convertToFormat(QImage::Format_ARGB32);
                int lasts = reader.nextImageDelay();
                ASSERT_LT(f, frames.size()) << what;
                for (; lasts > 0 && f < frames.size(); lasts -= delays[f], ++f) {
                    const QImage expected = frames[f].convertToFormat(QImage::Format_ARGB32);
                    ASSERT_EQ(shown.size(), expected.size()) << what;
                    for (int y = 0; y < expected.height(); ++y) {
                        for (int x = 0; x < expected.width(); ++x) {
                            const QRgb a = shown.pixel(x, y);
                            const QRgb b = expected.pixel(x, y);
                            ASSERT_TRUE(qAlpha(a) == 0 && qAlpha(b) == 0 ? true : a == b)
                                << what << ": frame " << f << " at " << x << "," << y;
                        }
                    }
                }
                EXPECT_EQ(lasts, 0) << what << ": frame " << k << " ends with a frame asked for";
            }
            EXPECT_EQ(f, frames.size()) << what;

            if (gifsicle.empty())
                continue;
            const std::string ours = root + "ours.gif";
            std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
            const std::string command = "'" + gifsicle + "' --unoptimize '" + ours + "' | '" + gifsicle + "' -O3 -o '" + root
                + "theirs.gif'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_LE(fileSize(ours), fileSize(root + "theirs.gif")) << what;
        }
    }
    if (gifsicle.empty())
        GTEST_SKIP() << "gifsicle is not installed (bash scripts/setup.sh test installs it): sizes not compared";
}

} // namespace
