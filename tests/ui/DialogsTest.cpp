/*
 * Opens each message box of Dialogs for real and checks its title, text, buttons and default
 * button, then the answer the call returns. Every check is set up with whenBoxOpens before the
 * call, because the call comes back only once its box has been answered. The expectations on the
 * box therefore run in the callback, in the middle of the call, and the callback ends with the key
 * press or click that lets the call return. The last test checks the waiting itself, by letting
 * the wrong box open.
 */
#include "ModalBox.h"

#include "ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

using zarvel::ui::Dialogs;

TEST(DialogBoxes, UnsavedChangesQuestionDefaultsToYesAndEscapeAnswersNo)
{
    Dialogs dialogs;
    auto question = whenBoxOpens(kUnsavedChangesQuestion, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Warning");
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.text(), "You made changes you did not save yet. Loose Changes?");
        QStringList captions;
        for (QAbstractButton* button : box.buttons())
            captions << button->text();
        // Sorted because the order of a message box's buttons depends on the platform's style.
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"&Abort", "&No", "&Yes"}));
        // A failed ASSERT leaves only this callback, not the test, but that is enough to keep the
        // next line from using a null pointer.
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), "&Yes");
        pressKey(box, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.askLooseChanges(nullptr), Dialogs::Answer::No);

    // Return presses the default button, so this ties the default seen above to the answer the
    // caller gets.
    auto again = whenBoxOpens(kUnsavedChangesQuestion, [](QMessageBox& box) { pressKey(box, Qt::Key_Return); });
    EXPECT_EQ(dialogs.askLooseChanges(nullptr), Dialogs::Answer::Yes);
}

TEST(DialogBoxes, ChangedOnDiskQuestionNamesTheFileAndDefaultsToNo)
{
    constexpr ExpectedBox kChangedOnDiskQuestion{"the changed-on-disk question", QMessageBox::Warning};
    Dialogs dialogs;
    auto question = whenBoxOpens(kChangedOnDiskQuestion, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Warning");
        EXPECT_EQ(box.text(), "The file \"/sprites/kleid/walk_1.bmp\" was changed by another program. Overwrite it?");
        QStringList captions;
        for (QAbstractButton* button : box.buttons())
            captions << button->text();
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"&No", "&Yes"}));
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), "&No");
        // Return means No here, unlike in the unsaved-changes question: a key pressed without
        // reading must not overwrite the other program's file.
        pressKey(box, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.askOverwriteChanged(nullptr, "/sprites/kleid/walk_1.bmp"), Dialogs::Answer::No);

    auto escape = whenBoxOpens(kChangedOnDiskQuestion, [](QMessageBox& box) { pressKey(box, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.askOverwriteChanged(nullptr, "x"), Dialogs::Answer::No);

    // Neither Return nor Escape leads to Yes in this box, so the button is found by its caption
    // and clicked.
    auto yes = whenBoxOpens(kChangedOnDiskQuestion, [](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "&Yes")
                button->click();
    });
    EXPECT_EQ(dialogs.askOverwriteChanged(nullptr, "x"), Dialogs::Answer::Yes);
}

// The questions before an undo writes a step of another folder and before an operation
// that cannot be undone: their texts, No by default and on Escape.
TEST(DialogBoxes, OtherFolderAndCannotUndoQuestionsDefaultToNo)
{
    constexpr ExpectedBox kQuestion{"a yes-or-no warning", QMessageBox::Warning};
    Dialogs dialogs;
    // The question is kept as a function because each case asks it twice, once per key. The number
    // and the flag end up in the text: 12 with false gives "Undo writes 12 files back", 3 with
    // true gives "Redo writes 3 files again".
    const struct {
        std::function<Dialogs::Answer()> ask;
        const char* text;
    } cases[] = {
        {[&] { return dialogs.askStepInOtherFolder(nullptr, "/sprites/g1", 12, false); },
         "Undo writes 12 files back in the folder \"/sprites/g1\", which is not the folder shown. Undo there?"},
        {[&] { return dialogs.askStepInOtherFolder(nullptr, "/sprites/g1", 3, true); },
         "Redo writes 3 files again in the folder \"/sprites/g1\", which is not the folder shown. Redo there?"},
        {[&] { return dialogs.askCannotUndo(nullptr, "This operation cannot be undone: why."); },
         "This operation cannot be undone: why."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
            auto question = whenBoxOpens(kQuestion, [&](QMessageBox& box) {
                EXPECT_EQ(box.windowTitle(), "Warning");
                EXPECT_EQ(box.text(), c.text);
                ASSERT_NE(box.defaultButton(), nullptr);
                EXPECT_EQ(box.defaultButton()->text(), "&No");
                pressKey(box, key);
            });
            EXPECT_EQ(c.ask(), Dialogs::Answer::No);
            // A call that returned No without opening a box would pass the line above with none of
            // the callback's checks run; this catches it.
            EXPECT_TRUE(question.answered());
        }
    }
}

TEST(DialogBoxes, ErrorBoxShowsTheTextUnderTheApplicationTitle)
{
    Dialogs dialogs;
    auto errorBox = whenBoxOpens(kErrorBox, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Zarvelpix");
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.text(), "Bitmap image is not valid.");
        EXPECT_EQ(box.buttons().size(), 1);
        pressKey(box, Qt::Key_Return);
    });
    dialogs.showError(nullptr, "Bitmap image is not valid.");
    // showError returns no answer to compare, so this alone shows that the box opened and was
    // checked.
    EXPECT_TRUE(errorBox.answered());
}

// A test that waits for one box and meets another fails at once, naming both, and the box
// is closed, so that the code under test returns instead of waiting for an answer.
TEST(DialogBoxes, WaitingForTheQuestionAnErrorBoxFailsTheTestAtOnce)
{
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        Dialogs dialogs;
        auto question = whenBoxOpens(kUnsavedChangesQuestion, [](QMessageBox& box) { pressKey(box, Qt::Key_Return); });
        dialogs.showError(nullptr, "Stream read error");
        // Still inside the reporter's scope, so a failure here would be collected too and make the
        // count below 2 instead of 1.
        EXPECT_FALSE(question.answered());
    }
    // The reporter is gone by now, so failures from here on count against this test again.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(std::string(failures.GetTestPartResult(0).summary()),
              "Failed\nexpected the unsaved-changes question, but \"Zarvelpix\": Stream read error opened instead");
}
