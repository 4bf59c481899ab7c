// The editor opened on an item folder of a pack draws that pack's figure, not the puppies
// beside the program.
#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "ui/Unit1.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace zarvel::ui::test {

namespace {

using core::Bitmap;

// Program puppies 20 x 20 grey; a pack below the program folder whose figure is 30 x 24.
struct PackEditor : ::testing::Test {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};
    std::string pack = fixture.root + "pack/";

    void SetUp() override
    {
        for (const std::string& puppy : {fixture.female, fixture.male}) {
            SpriteFixture::write(SpriteFixture::solid(20, 20, 0x808080), puppy + "a_1.bmp");
            SpriteFixture::addAnchors(puppy, "a:1", 10, 0);
        }
        for (const char* variant : {"puppy_f/", "puppy_m/"}) {
            std::filesystem::create_directories(pack + "figure/" + variant);
            SpriteFixture::write(SpriteFixture::solid(30, 24, 0x404040), pack + "figure/" + variant + "a_1.bmp");
            SpriteFixture::addAnchors(pack + "figure/" + variant, "a:1", 10, 0);
        }
        std::filesystem::create_directories(pack + "coats/red");
        SpriteFixture::write(SpriteFixture::solid(6, 5, 0x0000C0), pack + "coats/red/a_1.bmp");
        SpriteFixture::addAnchors(pack + "coats/red/", "a:1", 3, 10);
    }

    void open(const std::string& folder)
    {
        form.FilenameEdit1->setText(QString::fromStdString(folder + "liste.txt"));
        form.Button1->click();
        form.ListBox1->setItemIndex(0);
        form.ListBox1->onClick();
    }
};

TEST_F(PackEditor, DrawsThePacksFigure)
{
    SpriteFixture::writeText(pack + "zarvel-pack.toml", "figure = \"figure\"\n");
    open(pack + "coats/red/");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(form.ImagePuppy->picture().width(), 30);
    EXPECT_EQ(form.ImagePuppy->picture().height(), 24);
    EXPECT_EQ(form.puppiesFolder(), pack + "figure/");
    // Another folder, in no pack, goes back to the program's puppies.
    SpriteFixture::write(SpriteFixture::solid(6, 5, 0x0000C0), fixture.items + "a_1.bmp");
    SpriteFixture::addAnchors(fixture.items, "a:1", 3, 10);
    open(fixture.items);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(form.ImagePuppy->picture().width(), 20);
}

TEST_F(PackEditor, WithoutAPackTheProgramsPuppies)
{
    open(pack + "coats/red/");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(form.ImagePuppy->picture().width(), 20);
}

// A pack file that cannot be read fails the load: nothing is drawn with a guessed figure.
TEST_F(PackEditor, AMalformedPackFileFailsTheLoad)
{
    SpriteFixture::writeText(pack + "zarvel-pack.toml", "figure = [\n");
    form.FilenameEdit1->setText(QString::fromStdString(pack + "coats/red/liste.txt"));
    form.Button1->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QString::fromStdString(pack + "zarvel-pack.toml:1:12: Error while parsing array"))) << dialogs.errors[0].toStdString();
    EXPECT_EQ(form.ListBox1->count(), 0);
}

} // namespace

} // namespace zarvel::ui::test
