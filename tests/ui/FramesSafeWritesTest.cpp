// The editor's writes of many files: never onto a puppy's file through a link, and a write
// interrupted by a crash put right and told when the folder is opened.
#include "FramesViewFixture.h"

#include "InterruptedWrite.h"
#include "ui/BackgroundJob.h"

#include <filesystem>
#include <functional>

namespace zarvel::ui::test {

struct FramesSafeWrites : FramesViewTest {
    void framesKeys(const QKeySequence& keys)
    {
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QTest::keySequence(&view, keys);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.FramesWork->isRunning(); }, 10000));
        QCoreApplication::processEvents();
    }
};

// Ctrl+A then Alt+Right with the item list a link to the puppy's: refused, naming the list
// and the puppy's file; the puppy's list and the link stay as they were.
TEST_F(FramesSafeWrites, MoveOfEveryFrameNeverWritesThePuppysListThroughALink)
{
    namespace fs = std::filesystem;
    fs::remove(fixture.items + "liste.txt");
    fs::create_symlink(fixture.female + "liste.txt", fixture.items + "liste.txt");
    const std::string puppyList = SpriteFixture::readText(fixture.female + "liste.txt");
    form.Button1->click();
    open();
    switchTo(0);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_A));
    framesKeys(QKeySequence(Qt::ALT | Qt::Key_Right));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QString::fromStdString("Cannot write \"" + fixture.items
                                                                  + "liste.txt\": it leads to the puppy's file \""
                                                                  + fixture.female + "liste.txt\"")))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(SpriteFixture::readText(fixture.female + "liste.txt"), puppyList);
    EXPECT_TRUE(fs::is_symlink(fixture.items + "liste.txt"));
    EXPECT_EQ(form.ImageList1.filesToUndo(), nullptr) << "nothing written, nothing to undo";
}

// Save of an item bitmap that links to the puppy's: refused with both named; the puppy's
// bitmap stays and the stroke stays unsaved.
TEST_F(FramesSafeWrites, SaveNeverWritesThePuppysBitmapThroughALink)
{
    namespace fs = std::filesystem;
    fs::remove(fixture.items + kNames[1]);
    fs::create_symlink(fixture.female + kNames[1], fixture.items + kNames[1]);
    const std::string puppy = SpriteFixture::readText(fixture.female + kNames[1]);
    form.Button1->click();
    switchTo(1);
    stroke(4, 3);
    ASSERT_TRUE(form.Changed);
    form.BtnSave->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QString::fromStdString("it leads to the puppy's file \"" + fixture.female
                                                                  + kNames[1] + "\"")))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(SpriteFixture::readText(fixture.female + kNames[1]), puppy);
    EXPECT_TRUE(form.Changed);
}

// Load, the start path and opening the Frames view each put an interrupted write in their
// folder right before using it, and say so: a box, and the Frames view's status line.
TEST_F(FramesSafeWrites, InterruptedWriteIsUndoneAndToldWhenTheFolderIsOpened)
{
    const struct {
        const char* name;
        std::function<void(FramesSafeWrites&)> open;
        bool inStatusLine;
    } cases[] = {
        {"Load", [](FramesSafeWrites& t) { t.form.Button1->click(); }, false},
        {"start path", [](FramesSafeWrites& t) { t.form.startOn(t.fixture.items); }, false},
        {"Frames view", [](FramesSafeWrites& t) { t.form.BtnFrames->click(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (view.isVisible())
            form.BtnFrames->click();
        dialogs.reports.clear();
        const std::vector<std::string> paths{fixture.items + kNames[0], fixture.items + kNames[1],
                                             fixture.items + "liste.txt"};
        std::vector<std::string> before;
        for (const std::string& path : paths)
            before.push_back(SpriteFixture::readText(path));
        ASSERT_TRUE(interruptWrite(paths, {"new 0", "new 1", "new 2"}, 2));
        ASSERT_EQ(SpriteFixture::readText(paths[1]), "new 1");

        c.open(*this);
        const QString told = QString::fromStdString("An interrupted write of 3 files in " + fixture.items + " was undone.");
        EXPECT_EQ(dialogs.reports, QStringList{QStringLiteral("Interrupted write: ") + told});
        if (c.inStatusLine) {
            EXPECT_EQ(view.statusText(), told);
        }
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(SpriteFixture::readText(paths[i]), before[i]) << paths[i];
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    }
}

} // namespace zarvel::ui::test
