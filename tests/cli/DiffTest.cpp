// zarvel-cli diff as a reviewer runs it: the frames that changed against another folder or
// a git commit, composed on the puppy, their pixel counts, the picture and the exit status.
#include "CliRun.h"
#include "SpriteFixture.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using cli_test::Outcome;

Outcome run(const std::string& folder, const QStringList& args)
{
    return cli_test::runCli(args, folder);
}

// The sample figure and coat beside a copy of the coat.
struct DiffFixture {
    TempFolder dir{"zarvel-diff"};
    std::string root = dir.folder();
    std::string coat = root + "coat/";
    DiffFixture()
    {
        const std::string binary = ZARVEL_BINARY_DIR "/";
        fs::copy(binary + "tep_kleider/kleid", coat, fs::copy_options::recursive);
        fs::copy(binary + "tep_kleider/kleid", root + "before", fs::copy_options::recursive);
    }
    QStringList puppies() const { return {"--puppies", ZARVEL_BINARY_DIR "/"}; }
};

} // namespace

TEST(Diff, ChangedFramesAgainstAFolder)
{
    DiffFixture f;
    const Outcome same = run(f.root, QStringList{"diff", "coat", "--against", "before"} + f.puppies());
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "no frame changed against 'before'\n");

    // Three pixels painted on walk_2, and walk_5 moved one pixel up by its anchors.
    zarvel::core::Bitmap walk2 = zarvel::core::readBmpFile(f.coat + "walk_2.bmp");
    int painted = 0;
    for (int x = 0; x < walk2.width() && painted < 3; ++x)
        if (walk2.pixel(x, walk2.height() / 2) != zarvel::core::clWhite) {
            walk2.setPixel(x, walk2.height() / 2, 0x20C020);
            ++painted;
        }
    ASSERT_EQ(painted, 3);
    SpriteFixture::write(walk2, f.coat + "walk_2.bmp");
    std::string list = SpriteFixture::readText(f.coat + "liste.txt");
    const std::size_t block = list.find("walk:5");
    ASSERT_NE(block, std::string::npos);
    const std::size_t y = list.find("CenterY: ", block) + 9;
    const std::size_t end = list.find('\r', y);
    list.replace(y, end - y, std::to_string(std::stoi(list.substr(y, end - y)) + 1));
    SpriteFixture::writeText(f.coat + "liste.txt", list);

    const Outcome changed = run(f.root, QStringList{"diff", "coat", "--against", "before", "--png", "changes.png"} + f.puppies());
    EXPECT_EQ(changed.status, 1) << changed.err;
    EXPECT_NE(changed.out.find("walk_2.bmp: 3 pixels changed\n"), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find("walk_5.bmp: "), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find("2 frames changed against 'before'\n"), std::string::npos) << changed.out;
    // One row per changed frame: before, after, and after with the changes marked, at 2x.
    const QImage picture(QString::fromStdString(f.root + "changes.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 3 * 161 * 2 + 2 * 4);
    EXPECT_EQ(picture.height(), 2 * 121 * 2 + 4);

    const Outcome bad = run(f.root, QStringList{"diff", "coat"} + f.puppies());
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("missing --against REF|FOLDER"), std::string::npos) << bad.err;
}

TEST(Diff, ChangedFramesAgainstAGitCommit)
{
    DiffFixture f;
    const auto git = [&](const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(f.root));
        process.start("git", QStringList{"-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false"} + args);
        process.waitForFinished(60000);
        return process.exitCode();
    };
    if (git({"--version"}) != 0)
        GTEST_SKIP() << "git is not installed";
    ASSERT_EQ(git({"init", "-q"}), 0);
    ASSERT_EQ(git({"add", "coat"}), 0);
    ASSERT_EQ(git({"commit", "-q", "-m", "coat"}), 0);
    fs::remove(f.coat + "sit_3.bmp");
    const Outcome removed = run(f.coat, QStringList{"diff", ".", "--against", "HEAD"} + f.puppies());
    EXPECT_EQ(removed.status, 1) << removed.err;
    EXPECT_NE(removed.out.find("sit_3.bmp: removed, "), std::string::npos) << removed.out;
    EXPECT_NE(removed.out.find("1 frame changed against 'HEAD'\n"), std::string::npos) << removed.out;
    // A commit text that could pass for an option never reaches git as one.
    const Outcome option = run(f.coat, QStringList{"diff", ".", "--against", "--output=x"} + f.puppies());
    EXPECT_EQ(option.status, 1);
    EXPECT_NE(option.err.find("'--output=x' is not a commit"), std::string::npos) << option.err;
    EXPECT_FALSE(fs::exists(f.coat + "x"));
}

// --outfit composes both sides on an outfit of the item's pack, its other items as they are
// now: pixels painted where an item drawn over the coat covers it change nothing on that
// outfit, and all of them on one where the coat is drawn on top; the same against a commit.
TEST(Diff, ChangedFramesOnAnOutfit)
{
    DiffFixture f;
    fs::copy(f.coat, f.root + "overcoat", fs::copy_options::recursive); // the coat's shape and place
    SpriteFixture::writeText(f.root + "zarvel-pack.toml", "figure = \"" ZARVEL_BINARY_DIR "/\"\n"
                                                          "items = [\"coat\", \"overcoat\"]\n"
                                                          "[outfits.under]\nitems = [\"coat\", \"overcoat\"]\n"
                                                          "[outfits.over]\nitems = [\"overcoat\", \"coat\"]\n"
                                                          "[outfits.apart]\nitems = [\"overcoat\"]\n");
    const auto git = [&](const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(f.root));
        process.start("git", QStringList{"-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false"} + args);
        process.waitForFinished(60000);
        return process.exitCode();
    };
    const bool withGit = git({"init", "-q"}) == 0 && git({"add", "coat"}) == 0 && git({"commit", "-q", "-m", "coat"}) == 0;
    zarvel::core::Bitmap walk2 = zarvel::core::readBmpFile(f.coat + "walk_2.bmp");
    int painted = 0;
    for (int x = 0; x < walk2.width() && painted < 3; ++x)
        if (walk2.pixel(x, walk2.height() / 2) != zarvel::core::clWhite) {
            walk2.setPixel(x, walk2.height() / 2, 0x20C020);
            ++painted;
        }
    ASSERT_EQ(painted, 3);
    SpriteFixture::write(walk2, f.coat + "walk_2.bmp");

    const struct {
        const char* outfit;
        int status;
        const char* text;
    } cases[] = {
        {"under", 0, "no frame changed against '%1'\n"},
        {"over", 1, "walk_2.bmp: 3 pixels changed\n1 frame changed against '%1'\n"},
    };
    for (const QString against : {QString("before"), QString(withGit ? "HEAD" : "before")}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.outfit) + " against " + against.toStdString());
            const Outcome outcome = run(f.root, {"diff", "coat", "--against", against, "--outfit", c.outfit});
            EXPECT_EQ(outcome.status, c.status) << outcome.err;
            EXPECT_EQ(outcome.out, QString(c.text).arg(against).toStdString()) << outcome.err;
        }
    }
    const struct {
        QStringList args;
        const char* text;
    } refused[] = {
        {{"diff", "coat", "--against", "before", "--outfit", "summer"}, "no outfit 'summer'"},
        {{"diff", "coat", "--against", "before", "--outfit", "apart"}, "'coat' is no item of the outfit 'apart'"},
        {{"diff", "before", "--against", "coat", "--outfit", "under"}, "'before' is no item of the outfit 'under'"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = run(f.root, c.args);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_NE(outcome.err.find(c.text), std::string::npos) << outcome.err;
    }
}
