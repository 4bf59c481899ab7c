// check of a pack as CI runs it: many items in one process, rule ids and policy, the output
// formats, parts of a pack and the items a git change touches.
#include "CliRun.h"
#include "SpriteFixture.h"

#include "core/bmp/Bmp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using zarvel::core::Bitmap;

namespace {

using cli_test::Outcome;

Outcome runIn(const std::string& folder, const QStringList& args)
{
    return cli_test::runCli(args, folder);
}

Outcome run(const QStringList& args) { return runIn("", args); }

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The output without its summary line (which tells the time and the cores).
std::string withoutSummary(const std::string& text)
{
    const std::size_t last = text.rfind('\n', text.size() - 2);
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

// A pack of the sample figure (figure/) and copies of the sample coat: sound ones and ones
// with the faults contributors make.
struct PackFixture {
    TempFolder dir{"zarvel-pack"};
    std::string root = dir.folder();
    std::string pack = root + "pack/";

    PackFixture()
    {
        const std::string binary = ZARVEL_BINARY_DIR "/";
        fs::create_directories(pack + "figure");
        fs::copy(binary + "puppy_f", pack + "figure/puppy_f", fs::copy_options::recursive);
        fs::copy(binary + "puppy_m", pack + "figure/puppy_m", fs::copy_options::recursive);
        for (const char* item : {"coats/blue", "coats/green", "coats/red", "faults/extra", "faults/gone", "faults/leftover",
                                 "faults/onebit"}) {
            fs::create_directories(fs::path(pack + item).parent_path());
            fs::copy(binary + "tep_kleider/kleid", pack + item, fs::copy_options::recursive);
        }
        SpriteFixture::writeText(pack + "zarvel-pack.toml", "figure = \"figure\"\n");
        // walk_5 gone; a frame the figure lacks; a temporary file of a killed save.
        fs::remove(pack + "faults/gone/walk_5.bmp");
        fs::copy_file(pack + "faults/extra/walk_1.bmp", pack + "faults/extra/walk_9.bmp");
        SpriteFixture::addAnchors(pack + "faults/extra/", "walk:9", 40, 30);
        SpriteFixture::writeText(pack + "faults/leftover/.walk_3.bmp.tmp99999998-2", "BM");
        // A 1-bit frame with two colours, neither the coat's, in the 8-bit coat.
        const Bitmap model = zarvel::core::readBmpFile(pack + "faults/onebit/walk_2.bmp");
        zarvel::core::PixelFormat oneBit;
        oneBit.bitsPerPixel = 1;
        oneBit.palette = {zarvel::core::clWhite, 0x2040C0};
        Bitmap frame(model.width(), model.height(), oneBit);
        frame.fillRect(0, 0, model.width(), model.height(), zarvel::core::clWhite);
        frame.fillRect(2, 2, model.width() - 2, model.height() - 2, 0x2040C0);
        SpriteFixture::write(frame, pack + "faults/onebit/walk_2.bmp");
    }

    QString path(const std::string& relative = "") const { return QString::fromStdString(pack + relative); }
};

TEST(PackCheck, FindsThePlantedFaultsOnTheItemsOwnFiles)
{
    PackFixture f;
    const Outcome result = run({"check", f.path()});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = linesOf(result.out);
    const std::string p = f.pack;
    const std::vector<std::string> expected = {
        p + "faults/extra/walk_9.bmp: error: extra frame: the figure has no frame walk_9.bmp in puppy_f or puppy_m, so the "
            "editor cannot compose it [extra-frame]",
        p + "faults/gone/liste.txt:13: error: missing frame walk_5.bmp: the figure has it in puppy_f and puppy_m, the "
            "item has no bitmap for it (this block places none) [missing-frame]",
        p + "faults/leftover/.walk_3.bmp.tmp99999998-2: warning: temporary file left by a write that was stopped; the next "
            "write of its file removes it [leftover]",
        p + "faults/onebit/walk_2.bmp: warning: format mismatch: 1-bit with a table of 2 colours that lacks",
    };
    ASSERT_EQ(lines.size(), expected.size() + 1) << result.out;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << lines[i];
    EXPECT_EQ(lines.back().substr(0, 50), "7 items, 84 frames checked: 2 errors, 2 warnings, ");
}

// The items come in their sorted order however many threads check them.
TEST(PackCheck, OutputIsTheSameForEveryJobCount)
{
    PackFixture f;
    fs::create_directories(f.pack + "more");
    for (int i = 0; i < 12; ++i)
        fs::copy(f.pack + "faults/extra", f.pack + "more/coat_" + std::to_string(i), fs::copy_options::recursive);
    for (const char* format : {"text", "json", "github"}) {
        SCOPED_TRACE(format);
        const Outcome one = run({"check", f.path(), "--format", format, "--jobs", "1"});
        EXPECT_NE(one.out.find("more/coat_2/walk_9.bmp"), std::string::npos);
        EXPECT_LT(one.out.find("more/coat_2/"), one.out.find("more/coat_10/"));
        for (const char* jobs : {"2", "5", "16"}) {
            const Outcome many = run({"check", f.path(), "--format", format, "--jobs", jobs});
            EXPECT_EQ(many.status, one.status);
            if (std::string(format) == "json")
                EXPECT_EQ(many.out, one.out) << jobs;
            else
                EXPECT_EQ(withoutSummary(many.out), withoutSummary(one.out)) << jobs;
        }
    }
}

// --shard K/N: every item in exactly one part, the parts together the whole run.
TEST(PackCheck, ShardsAddUpToTheWhole)
{
    PackFixture f;
    const std::vector<std::string> whole = linesOf(withoutSummary(run({"check", f.path()}).out));
    for (int parts : {2, 3}) {
        std::multiset<std::string> together;
        int items = 0;
        for (int part = 1; part <= parts; ++part) {
            const Outcome result = run({"check", f.path(), "--shard", QString("%1/%2").arg(part).arg(parts), "--format", "json"});
            const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
            items += json["items"].toInt();
            const Outcome text = run({"check", f.path(), "--shard", QString("%1/%2").arg(part).arg(parts)});
            for (const std::string& line : linesOf(withoutSummary(text.out)))
                together.insert(line);
        }
        EXPECT_EQ(items, 7) << parts;
        EXPECT_EQ(together, std::multiset<std::string>(whole.begin(), whole.end())) << parts;
    }
    EXPECT_EQ(run({"check", f.path(), "--shard", "3/2"}).status, 2);
}

// The policy: the rule's default, then the pack's [check], then the command line in order.
TEST(PackCheck, PolicyOfPackFileAndCommandLine)
{
    PackFixture f;
    const struct {
        const char* packCheck; // the [check] section's lines
        QStringList args;
        int status;
        const char* summary; // the start of the summary line's counts
        const char* inOut;
    } cases[] = {
        {"", {}, 1, "2 errors, 2 warnings", "[missing-frame]"},
        {"", {"--warn", "missing-frame", "--warn", "extra-frame"}, 0, "0 errors, 4 warnings", "warning: missing frame"},
        {"", {"--warn", "missing-frame", "--warn", "extra-frame", "--strict"}, 1, "0 errors, 4 warnings", ""},
        {"", {"--ignore", "missing-frame", "--ignore", "extra-frame", "--ignore", "leftover"}, 0, "0 errors, 1 warning", ""},
        {"", {"--error", "leftover"}, 1, "3 errors, 1 warning", "error: temporary file"},
        {"missing-frame = \"ignore\"\nextra-frame = \"warning\"\n", {}, 0, "0 errors, 3 warnings", ""},
        {"missing-frame = \"ignore\"\n", {"--error", "missing-frame"}, 1, "2 errors, 2 warnings", ""},
        {"strict = true\nmissing-frame = \"warning\"\nextra-frame = \"warning\"\n", {}, 1, "0 errors, 4 warnings", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packCheck + c.args.join(' ').toStdString());
        SpriteFixture::writeText(f.pack + "zarvel-pack.toml", std::string("figure = \"figure\"\n[check]\n") + c.packCheck);
        const Outcome result = run(QStringList{"check", f.path()} + c.args);
        EXPECT_EQ(result.status, c.status) << result.out;
        EXPECT_NE(linesOf(result.out).back().find(std::string("checked: ") + c.summary), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(c.inOut), std::string::npos) << result.out;
    }
    EXPECT_EQ(run({"check", f.path(), "--ignore", "pure-blak"}).err.find("unknown rule 'pure-blak'") != std::string::npos, true);
    const Outcome rules = run({"check", "--rules"});
    EXPECT_EQ(rules.status, 0);
    EXPECT_NE(rules.out.find("missing-frame       error    A frame of the figure that the item has no bitmap for."), std::string::npos)
        << rules.out;
}

TEST(PackCheck, GithubAnnotationLines)
{
    PackFixture f;
    const Outcome result = run({"check", f.path("faults/gone"), f.path("faults/leftover"), "--format", "github"});
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[0], "::error file=" + f.pack + "faults/gone/liste.txt,line=13,title=missing-frame::missing frame "
                            "walk_5.bmp: the figure has it in puppy_f and puppy_m, the item has no bitmap for it (this "
                            "block places none)");
    EXPECT_EQ(lines[1], "::warning file=" + f.pack + "faults/leftover/.walk_3.bmp.tmp99999998-2,title=leftover::temporary "
                            "file left by a write that was stopped; the next write of its file removes it");
    // Characters that would end a part of the command are encoded.
    fs::rename(f.pack + "faults/leftover", f.pack + "faults/a,b%c");
    EXPECT_NE(run({"check", f.path("faults/a,b%c"), "--format", "github"}).out.find("file=" + f.pack + "faults/a%2Cb%25c/"),
              std::string::npos);
}

TEST(PackCheck, JsonIsOneDocumentWithRulesAndRelatedPlaces)
{
    PackFixture f;
    const Outcome result = run({"check", f.path(), "--format", "json"});
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out;
    EXPECT_EQ(json["items"].toInt(), 7);
    EXPECT_EQ(json["frames"].toInt(), 84);
    EXPECT_EQ(json["errors"].toInt(), 2);
    const QJsonArray findings = json["findings"].toArray();
    ASSERT_EQ(findings.size(), 4);
    EXPECT_EQ(findings[0]["rule"].toString(), "extra-frame");
    EXPECT_EQ(findings[0]["related"]["path"].toString().toStdString(), f.pack + "faults/extra/liste.txt");
    EXPECT_GT(findings[0]["related"]["line"].toInt(), 0);
    EXPECT_EQ(findings[1]["line"].toInt(), 13);
}

// A command run inside an item folder of a pack uses the pack's figure and policy.
TEST(PackCheck, AnItemFolderUsesItsPacksFigure)
{
    PackFixture f;
    // Without the pack, the program's own puppies; the pack's figure lacks walk_8.
    fs::remove(f.pack + "figure/puppy_f/walk_8.bmp");
    fs::remove(f.pack + "figure/puppy_m/walk_8.bmp");
    const Outcome inPack = runIn(f.pack + "coats/red", {"check", "."});
    EXPECT_NE(inPack.out.find("walk_8.bmp: error: extra frame"), std::string::npos) << inPack.out;
    // render, too, composes with the pack's figure unless --puppies says otherwise.
    const Outcome render = run({"render", f.path("coats/red"), "--sheet", QString::fromStdString(f.root + "red.png")});
    EXPECT_EQ(render.status, 1);
    EXPECT_NE(render.err.find(f.pack + "figure/puppy_f/walk_8.bmp"), std::string::npos) << render.err;
    EXPECT_EQ(run({"render", f.path("coats/red"), "--sheet", QString::fromStdString(f.root + "red.png"), "--puppies",
                   ZARVEL_BINARY_DIR})
                  .status,
              0);
    fs::remove(f.pack + "zarvel-pack.toml");
    const Outcome alone = runIn(f.pack + "coats/red", {"check", "."});
    EXPECT_EQ(alone.status, 0) << alone.out;
    // Without a path, the pack of the current folder.
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\"\nitems = [\"coats/*\"]\n");
    const Outcome found = runIn(f.pack + "coats", {"check"});
    EXPECT_NE(found.out.find("3 items, 36 frames checked: 3 errors"), std::string::npos) << found.out;
    // Its files are named from the current folder, as CI annotations want them.
    EXPECT_EQ(found.out.rfind("../coats/blue/walk_8.bmp: error: extra frame", 0), 0u) << found.out;
    EXPECT_EQ(runIn(f.pack, {"check"}).out.rfind("coats/blue/walk_8.bmp: error: extra frame", 0), 0u);
    EXPECT_EQ(runIn(f.root, {"check"}).status, 2);
}

// render takes the pack's [delays] unless --delay is given.
TEST(PackCheck, RenderTakesThePacksDelays)
{
    PackFixture f;
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\"\n[delays]\ndefault = 200\nwalk = 120\nrun = 80\n");
    const auto durations = [&](const QStringList& extra) {
        const QString json = QString::fromStdString(f.root + "red.json");
        const Outcome result = run(QStringList{"render", f.path("coats/red"), "--sheet", QString::fromStdString(f.root + "red.png"),
                                               "--json", json} + extra);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, ""); // "run" names no animation of the item: not warned about
        const QJsonObject frames = QJsonDocument::fromJson(QByteArray::fromStdString(SpriteFixture::readText(json.toStdString())))["frames"].toObject();
        return std::make_pair(frames["f/walk_3"]["duration"].toInt(), frames["f/sit_2"]["duration"].toInt());
    };
    EXPECT_EQ(durations({}), std::make_pair(120, 200));
    EXPECT_EQ(durations({"--delay", "300"}), std::make_pair(300, 300));
}

TEST(PackCheck, APackFileIsReadOrRefusedWithItsPlace)
{
    PackFixture f;
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\"\ncolour = 1\n");
    const Outcome warned = run({"check", f.path()});
    EXPECT_EQ(warned.err, f.pack + "zarvel-pack.toml:2:1: warning: unknown key \"colour\"\n");
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\n");
    const Outcome refused = run({"check", f.path("coats/red")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("zarvel-cli: " + f.pack + "zarvel-pack.toml:1:", 0), 0u) << refused.err;
}

// --changed-since checks the items whose files changed since a commit, every item when the
// figure or the pack file did; git runs on a repository the test makes.
TEST(PackCheck, ChangedSinceACommit)
{
    PackFixture f;
    const auto git = [&](const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(f.path());
        process.start("git", QStringList{"-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false"} + args);
        process.waitForFinished(30000);
        return process.exitCode();
    };
    if (git({"--version"}) != 0)
        GTEST_SKIP() << "git is not installed";
    ASSERT_EQ(git({"init", "-q"}), 0);
    ASSERT_EQ(git({"add", "-A"}), 0);
    ASSERT_EQ(git({"commit", "-q", "-m", "pack"}), 0);
    const auto itemsChecked = [&](const QString& ref) {
        const Outcome result = run({"check", f.path(), "--changed-since", ref, "--format", "json"});
        return QJsonDocument::fromJson(QByteArray::fromStdString(result.out))["items"].toInt();
    };
    EXPECT_EQ(itemsChecked("HEAD"), 0);
    SpriteFixture::writeText(f.pack + "coats/red/liste.txt", SpriteFixture::readText(f.pack + "coats/red/liste.txt") + "\r\n");
    SpriteFixture::writeText(f.pack + "coats/blue/new.txt", "untracked");
    EXPECT_EQ(itemsChecked("HEAD"), 2);
    ASSERT_EQ(git({"commit", "-q", "-a", "-m", "red"}), 0);
    EXPECT_EQ(itemsChecked("HEAD~1"), 2); // committed and untracked
    fs::remove(f.pack + "coats/blue/new.txt");
    EXPECT_EQ(itemsChecked("HEAD"), 0);
    SpriteFixture::writeText(f.pack + "figure/puppy_f/liste.txt", SpriteFixture::readText(f.pack + "figure/puppy_f/liste.txt") + "\r\n");
    EXPECT_EQ(itemsChecked("HEAD"), 7);
    // A reference that is no commit, or reads as an option, is refused.
    EXPECT_EQ(run({"check", f.path(), "--changed-since", "nonesuch"}).status, 1);
    EXPECT_EQ(run({"check", f.path(), "--changed-since", "--output=/tmp/x"}).status, 2);
}

} // namespace

namespace {

// Moves a frame's item by (right, down) preview pixels in its list.
void moveItem(const std::string& folder, const std::string& key, int right, int down)
{
    std::string text = SpriteFixture::readText(folder + "liste.txt");
    const std::size_t at = text.find(key + "\r\n");
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t x = text.find("CenterX: ", at) + 9;
    const std::size_t xEnd = text.find("\r\n", x);
    const std::size_t y = text.find("CenterY: ", xEnd) + 9;
    const std::size_t yEnd = text.find("\r\n", y);
    const int cy = std::stoi(text.substr(y, yEnd - y)) - down;
    text.replace(y, yEnd - y, std::to_string(cy));
    const int cx = std::stoi(text.substr(x, xEnd - x)) - right;
    text.replace(x, xEnd - x, std::to_string(cx));
    SpriteFixture::writeText(folder + "liste.txt", text);
}

// A frame moved off the place the puppy's motion explains is found, whichever frame of the
// animation it is; the sample's frames, which move with the puppy, are not.
TEST(PackCheck, PlacementJumpFindsAMisplacedFrame)
{
    PackFixture f;
    const std::string red = f.pack + "coats/red/";
    EXPECT_EQ(run({"check", f.path("coats/red")}).out.find("placement-jump"), std::string::npos);
    const struct {
        const char* key;
        int right;
        int down;
        const char* frame;
    } cases[] = {
        {"walk:4", 6, 3, "walk_4.bmp"}, // the fit's source is walk_1
        {"walk:1", 6, 3, "walk_1.bmp"}, // the source itself
        {"sit:3", -4, 0, "sit_3.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string list = SpriteFixture::readText(red + "liste.txt");
        moveItem(red, c.key, c.right, c.down);
        const Outcome result = run({"check", f.path("coats/red"), "--format", "json"});
        const QJsonArray findings = QJsonDocument::fromJson(QByteArray::fromStdString(result.out))["findings"].toArray();
        ASSERT_EQ(findings.size(), 1) << result.out;
        EXPECT_EQ(findings[0]["rule"].toString(), "placement-jump");
        EXPECT_EQ(findings[0]["path"].toString().toStdString(), red + c.frame);
        EXPECT_EQ(findings[0]["related"]["path"].toString().toStdString(), red + "liste.txt");
        SpriteFixture::writeText(red + "liste.txt", list);
    }
    // A move of a pixel or two is within what the fit tells apart.
    moveItem(red, "walk:4", 1, -1);
    EXPECT_EQ(run({"check", f.path("coats/red")}).status, 0);
}

// The male puppy moved 3 pixels under the shared list on two frames: those frames are
// found (one moved a pixel is not), in every format and at the levels the pack and the command line set; the sample's
// puppies, whose best shifts differ by a pixel here and there, never are.
TEST(PackCheck, VariantsDisagreeFindsWhereTheMaleSitsOff)
{
    PackFixture f;
    const QString red = f.path("coats/red");
    EXPECT_EQ(run({"check", red}).out.find("variants-disagree"), std::string::npos);
    const std::string male = f.pack + "figure/puppy_m/";
    moveItem(male, "walk:4", 0, 3);
    moveItem(male, "sit:3", 3, 0);
    moveItem(male, "walk:6", 1, 0); // a pixel is within what one list holds for both
    const Outcome result = run({"check", red, "--format", "json"});
    EXPECT_EQ(result.status, 0);
    const QJsonArray findings = QJsonDocument::fromJson(QByteArray::fromStdString(result.out))["findings"].toArray();
    ASSERT_EQ(findings.size(), 2) << result.out;
    const char* frames[] = {"sit_3.bmp", "walk_4.bmp"};
    const char* shifts[] = {"fits best +3,0 pixels (right, down)", "fits best 0,+3 pixels (right, down)"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(findings[i]["rule"].toString(), "variants-disagree");
        EXPECT_EQ(findings[i]["severity"].toString(), "warning");
        EXPECT_EQ(findings[i]["path"].toString().toStdString(), f.pack + "coats/red/" + frames[i]);
        EXPECT_EQ(findings[i]["related"]["path"].toString().toStdString(), f.pack + "coats/red/liste.txt");
        EXPECT_NE(findings[i]["message"].toString().toStdString().find(shifts[i]), std::string::npos)
            << findings[i]["message"].toString().toStdString();
    }
    const Outcome github = run({"check", red, "--format", "github"});
    EXPECT_EQ(github.out.rfind("::warning file=" + f.pack + "coats/red/sit_3.bmp,title=variants-disagree::the puppies "
                               "disagree: on puppy_m the item fits best +3,0 pixels",
                               0),
              0u)
        << github.out;
    const Outcome error = run({"check", red, "--error", "variants-disagree"});
    EXPECT_EQ(error.status, 1);
    EXPECT_NE(error.out.find("2 errors, 0 warnings"), std::string::npos) << error.out;
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\"\n[check]\nvariants-disagree = \"ignore\"\n");
    EXPECT_NE(run({"check", red}).out.find("0 errors, 0 warnings"), std::string::npos);
    EXPECT_NE(run({"check", red, "--warn", "variants-disagree"}).out.find("0 errors, 2 warnings"), std::string::npos);
}

} // namespace

// An outfit's items covered by those drawn over them: a coat under an equal coat is hidden
// in every frame of both puppies, the one on top never; an item alone is never hidden.
TEST(PackCheck, HiddenItemsOfAnOutfit)
{
    PackFixture f;
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\"\n"
                                                          "[outfits.double]\n"
                                                          "items = [\"coats/blue\", \"coats/red\"]\n"
                                                          "[outfits.alone]\n"
                                                          "items = [\"coats/green\"]\n");
    const auto hiddenLines = [](const std::string& out) {
        std::vector<std::string> lines;
        for (const std::string& line : linesOf(out))
            if (line.find("[hidden]") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    const Outcome both = run({"check", f.path(), "--ignore", "missing-frame", "--ignore", "extra-frame"});
    const std::vector<std::string> hidden = hiddenLines(both.out);
    ASSERT_EQ(hidden.size(), 12u) << both.out; // the sample's twelve frames
    EXPECT_EQ(hidden[0], f.pack + "coats/blue/sit_1.bmp: warning: hidden in the outfit \"double\" (f, m): 100% of the "
                                  "item is under coats/red [hidden]");
    for (const std::string& line : hidden)
        EXPECT_EQ(line.rfind(f.pack + "coats/blue/", 0), 0u) << line;
    // Run in the pack's folder, the outfit's items are those the listing names "coats/blue/".
    const std::vector<std::string> here = hiddenLines(runIn(f.pack, {"check", "--ignore", "missing-frame"}).out);
    ASSERT_EQ(here.size(), 12u);
    EXPECT_EQ(here[0].rfind("coats/blue/sit_1.bmp: warning: hidden", 0), 0u) << here[0];

    // Behind the figure, the puppy covers it as well; in the other order the red one is hidden.
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\"\n"
                                                          "[outfits.double]\n"
                                                          "items = [\"coats/red\", \"coats/blue\"]\n"
                                                          "[check]\nhidden-share = 1.0\n");
    EXPECT_TRUE(hiddenLines(run({"check", f.path(), "--outfit", "double"}).out).empty());
    SpriteFixture::writeText(f.pack + "zarvel-pack.toml", "figure = \"figure\"\n"
                                                          "[outfits.double]\n"
                                                          "items = [\"coats/red\", \"coats/blue\"]\n"
                                                          "behind = [\"coats/red\"]\n");
    const std::vector<std::string> behind = hiddenLines(run({"check", f.path(), "--outfit", "double"}).out);
    ASSERT_EQ(behind.size(), 12u);
    EXPECT_NE(behind[0].find("coats/red/sit_1.bmp: warning: hidden in the outfit \"double\" (f, m): 100% of the item "
                             "is under coats/blue, the figure [hidden]"),
              std::string::npos)
        << behind[0];
    const Outcome unknown = run({"check", f.path(), "--outfit", "summer"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no outfit 'summer'"), std::string::npos) << unknown.err;
}
