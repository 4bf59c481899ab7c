// What render and export write is as small as the best tools make the same pixels: PNG
// files against optipng -o2, each decoding to exactly the pixels encoded.
#include "cli/PngEncoder.h"
#include "cli/PngTransfer.h"
#include "cli/Render.h"

#include <QFile>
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
        options.variants = {'f', 'm'};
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
    const std::string encoded = cli::encodePng(colours);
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

} // namespace
