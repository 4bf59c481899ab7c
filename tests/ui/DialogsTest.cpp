/*
 * Opens the real message boxes and checks their texts, buttons and default keys. Showing a box
 * blocks the caller until it is answered, so each test first sets up a handler with whenBoxOpens
 * and then makes the call. The handler inspects the box and closes it, after which the test checks
 * the returned answer or whether the handler was reached. The last test turns to the helper itself
 * and what it does when the wrong box opens.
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
        // Sorted because the order of the buttons in the box is not what is tested.
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"&Abort", "&No", "&Yes"}));
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), "&Yes");
        // Escape gives No although the box has an Abort button. Yes means losing the changes, so
        // Escape keeps them.
        pressKey(box, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.askLooseChanges(nullptr), Dialogs::Answer::No);

    // Return takes the default button, here Yes. The second box needs a handler of its own.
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
        pressKey(box, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.askOverwriteChanged(nullptr, "/sprites/kleid/walk_1.bmp"), Dialogs::Answer::No);

    // The path is not looked at from here on, so a short one will do.
    auto escape = whenBoxOpens(kChangedOnDiskQuestion, [](QMessageBox& box) { pressKey(box, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.askOverwriteChanged(nullptr, "x"), Dialogs::Answer::No);

    // Return and Escape both answer No, so overwriting takes a click on the Yes button itself,
    // found by its caption.
    auto yes = whenBoxOpens(kChangedOnDiskQuestion, [](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "&Yes")
                button->click();
    });
    EXPECT_EQ(dialogs.askOverwriteChanged(nullptr, "x"), Dialogs::Answer::Yes);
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
    // showError returns no answer, so this is what proves that the box opened and the checks in
    // the handler ran.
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
        // Failures in this scope go into the array instead of failing the test. The scope ends
        // before the array is checked, so that the checks below report normally.
        Dialogs dialogs;
        auto question = whenBoxOpens(kUnsavedChangesQuestion, [](QMessageBox& box) { pressKey(box, Qt::Key_Return); });
        dialogs.showError(nullptr, "Stream read error");
        // The handler for the question must not run on the error box. A failure of this check is
        // intercepted too and would show as a second entry in the array.
        EXPECT_FALSE(question.answered());
    }
    ASSERT_EQ(failures.size(), 1);
    // The summary starts with "Failed" because googletest puts that before the message of an
    // explicitly raised failure.
    EXPECT_EQ(std::string(failures.GetTestPartResult(0).summary()),
              "Failed\nexpected the unsaved-changes question, but \"Zarvelpix\": Stream read error opened instead");
}
