// Closing the main window runs the unsaved-changes guard of an item switch.
#include "EditorFixture.h"
#include "ModalBox.h"

#include "core/bmp/Bmp.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>

#include <filesystem>
#include <optional>

using namespace zarvel;
using namespace zarvel::ui;
using namespace zarvel::ui::test;

// Table-driven: every row runs on the same form and the same item file, so what one row leaves
// behind is the starting point of the next.
TEST_F(Editor, ClosingAsksSavesOrKeepsTheWindow)
{
    using Answer = Dialogs::Answer;
    const struct {
        const char* name;
        bool paint;
        bool autosave;
        // The question asks whether to lose the changes, so Yes closes without saving, while No
        // and Abort both cancel the close.
        std::optional<Answer> answer; // nothing: no question expected
        bool closes;
        bool saved;
    } cases[] = {
        {"no changes", false, false, std::nullopt, true, false},
        {"no changes, Autosave", false, true, std::nullopt, true, false},
        {"Yes loses the changes", true, false, Answer::Yes, true, false},
        {"No keeps the window", true, false, Answer::No, false, false},
        {"Abort keeps the window", true, false, Answer::Abort, false, false},
        {"Autosave saves first", true, true, std::nullopt, true, true},
    };
    // Kept beside the items folder so that a row which saves can put the unpainted file back.
    const std::string original = fixture.root + "original.bmp";
    std::filesystem::copy_file(fixture.items + "a_1.bmp", original);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that closed the window left it hidden, so it is shown again here.
        form.show();
        load();
        form.cbAutosave->setChecked(c.autosave);
        form.sbDraw->click();
        if (c.paint)
            click(2, 2);
        // Reset just before the close, so that questions from earlier rows or from the setup above
        // are not counted.
        dialogs.questions = 0;
        if (c.answer)
            dialogs.answers = {*c.answer};

        EXPECT_EQ(form.close(), c.closes);
        EXPECT_EQ(form.isVisible(), !c.closes);
        EXPECT_EQ(dialogs.questions, c.answer ? 1 : 0);
        EXPECT_TRUE(dialogs.errors.isEmpty());
        // Read from disk, not from the editor: in the Yes row (2, 2) was painted black, yet the
        // file must still hold white there.
        const Bitmap onDisk = core::readBmpFile(fixture.items + "a_1.bmp");
        EXPECT_EQ(onDisk.pixel(2, 2), c.saved ? core::clBlack : core::clWhite);
        if (!c.closes) { // the item as it was, still to be saved
            EXPECT_EQ(item(2, 2), core::clBlack);
            EXPECT_TRUE(form.Changed);
            EXPECT_TRUE(form.sbundo->isEnabled());
        }
        // Without overwrite_existing, copy_file would throw because the saved item is still there.
        if (c.saved)
            std::filesystem::copy_file(original, fixture.items + "a_1.bmp",
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(Editor, FailedAutosaveOnCloseKeepsTheWindowAndTheItem)
{
    form.show();
    load();
    form.cbAutosave->setChecked(true);
    form.sbDraw->click();
    click(2, 2);
    // Removed only after loading and painting, so that the save during the close is the step that
    // fails.
    std::filesystem::remove_all(fixture.items); // the item's folder has gone
    const std::string itemFile = form.ItemFile;

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // ASSERT rather than EXPECT, because errors[0] is read next and must exist.
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Cannot create file \"" + QString::fromStdString(itemFile) + "\". "))
        << dialogs.errors[0].toStdString();
    // A failed save must not fall back to the question, which could end in losing the changes.
    EXPECT_EQ(dialogs.questions, 0);
    EXPECT_EQ(item(2, 2), core::clBlack);
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.ItemFile, itemFile);
}

// The real question: Escape keeps the window, Enter (Yes) closes it.
TEST(WindowClose, RealQuestionOnClose)
{
    SpriteFixture fixture;
    SpriteFixture::write(SpriteFixture::solid(3, 3, kGrey), fixture.female + "a_1.bmp");
    SpriteFixture::write(SpriteFixture::solid(3, 3, kCoat), fixture.items + "a_1.bmp");
    SpriteFixture::addAnchors(fixture.female, "a:1", 0, 0);
    SpriteFixture::addAnchors(fixture.items, "a:1", 0, 0);
    Dialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};
    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
    form.Button1->click();
    form.show();
    form.ListBox1->setItemIndex(0);
    form.ListBox1->onClick();
    form.sbDel->click();
    form.DrawGrid1->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(form.DrawGrid1, &right); // erases (1, 0)
    ASSERT_TRUE(form.Changed);

    QString asked;
    // Set up before close(), which does not return until the box has been answered.
    auto question = whenBoxOpens(kUnsavedChangesQuestion, [&asked](QMessageBox& box) {
        asked = box.text();
        pressKey(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(form.close());
    EXPECT_EQ(asked, "You made changes you did not save yet. Loose Changes?");
    EXPECT_TRUE(form.isVisible());
    // White here shows the erased pixel is still pending; a reloaded item would show kCoat.
    EXPECT_EQ(form.ImageItem->picture().pixel(1, 0), core::clWhite);

    // The refused close left the change unsaved, so the second close has to ask again.
    auto again = whenBoxOpens(kUnsavedChangesQuestion, [](QMessageBox& box) { pressKey(box, Qt::Key_Return); });
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    // Nothing was saved.
    EXPECT_EQ(core::readBmpFile(fixture.items + "a_1.bmp").pixel(1, 0), kCoat);
}
