#pragma once

// The main window on three small frames of an item folder, with both puppy variants.

#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "core/anchors/AnchorList.h"
#include "core/frame/Frame.h"
#include "ui/Unit1.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zarvel::ui::test {

using core::Bitmap;
using core::TColor;

inline constexpr TColor kGrey = 0x808080;
inline constexpr TColor kTintedGrey = 0x008080; // grey AND the orange start tint
inline constexpr TColor kRed = 0x0000C0;

// Three frames: each puppy 10 x 8 grey with a white corner, each item 4 x 3 red with one
// black and one almost-black pixel. Puppy anchors (0, 0), item anchors (2, 6).
struct ItemSwitch : ::testing::Test {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};

    void SetUp() override
    {
        for (const std::string& folder : {fixture.female, fixture.male, fixture.items})
            std::filesystem::remove(folder + "liste.txt");
        for (int frame = 1; frame <= 3; ++frame) {
            const std::string name = "f_" + std::to_string(frame) + ".bmp";
            Bitmap puppy = SpriteFixture::solid(10, 8, kGrey);
            puppy.setPixel(0, 0, core::clWhite);
            SpriteFixture::write(puppy, fixture.female + name);
            SpriteFixture::write(SpriteFixture::solid(10, 8, 0x00FF00), fixture.male + name);
            SpriteFixture::addAnchors(fixture.female, "f:" + std::to_string(frame), 0, 0);
            SpriteFixture::addAnchors(fixture.male, "f:" + std::to_string(frame), 3, 1);
            SpriteFixture::write(item(frame), fixture.items + name);
            SpriteFixture::addAnchors(fixture.items, "f:" + std::to_string(frame), 2, 6);
        }
        form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
        form.Button1->click();
    }

    static Bitmap item(int frame)
    {
        Bitmap bitmap = SpriteFixture::solid(4, 3, kRed + TColor(frame)); // each frame its own red
        bitmap.setPixel(0, 0, core::clBlack);
        bitmap.setPixel(1, 0, 0x010000);
        return bitmap;
    }

    // A user's click on a row.
    void clickRow(int row)
    {
        form.ListBox1->setItemIndex(row);
        form.ListBox1->onClick();
    }

    TColor previewAt(int x, int y) { return form.Image1->picture().pixel(x, y); }

    // The frame of `name` of the item folder over the puppy of `puppyFolder`, composed with
    // the window's background and tint as the command line's render composes it.
    Bitmap rendered(const std::string& puppyFolder, const std::string& name)
    {
        const core::AnchorList items = core::AnchorList::read(fixture.items);
        const core::AnchorList puppies = core::AnchorList::read(puppyFolder);
        core::PlacedFrame frame =
            core::readFrame(core::FrameAnchorReader(items, puppies), fixture.items, puppyFolder, name);
        Bitmap preview;
        core::composeFrame(preview, frame, form.BackColor, form.Panel2->color());
        return preview;
    }

    // How many pixels of two pictures differ; -1 when their sizes do.
    static int differingPixels(const Bitmap& a, const Bitmap& b)
    {
        if (a.width() != b.width() || a.height() != b.height())
            return -1;
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y);
        return count;
    }
};

} // namespace zarvel::ui::test
