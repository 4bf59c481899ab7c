/*
 * Answers the view's queries straight from public fields that a test sets, and logs the view's
 * requests for the test to read back. Nothing here signals a change: after altering a field the
 * test must itself tell the view, as with guideChanged() or editedItemChanged().
 */
#pragma once

// An editor for the Frames view made of plain values: the rows, the edited item and its
// puppies, the guide; it records the steps the view asks of it.
#include "ui/FramesSource.h"

#include <QPoint>

#include <string>
#include <utility>
#include <vector>

namespace zarvel::ui::test {

struct FakeSource : FramesSource {
    using Bitmap = core::Bitmap;
    using TColor = core::TColor;
    using Variant = core::Variant;

    std::string folder;
    std::string puppies;
    std::vector<std::string> names;
    // Row numbers index names from 0, so -1 matches no row.
    int highlighted = -1;
    int edited = -1;
    Bitmap item;
    QPoint place;
    // Index 0 holds the female puppy, index 1 the one for any other variant; placedPuppy() relies
    // on this order.
    core::PlacedPuppy puppyOf[2];
    TColor back = core::clWhite;
    TColor tintColor = core::clOrange;
    FramesGuide guide;

    std::vector<std::pair<int, Variant>> activated;
    int moveStarts = 0;
    std::vector<QPoint> drags;

    int rowCount() const override { return int(names.size()); }
    // at() throws std::out_of_range for a row outside names, a negative one included.
    std::string rowName(int row) const override { return names.at(std::size_t(row)); }
    std::string itemFolder() const override { return folder; }
    std::string puppiesFolder() const override { return puppies; }
    int highlightedRow() const override { return highlighted; }
    int editedRow() const override { return edited; }
    // Returns a reference, so drawing into item is visible through it without reassigning.
    const Bitmap& editedItem() const override { return item; }
    QPoint editedItemPlace() const override { return place; }
    core::PlacedPuppy placedPuppy(Variant variant) const override { return puppyOf[variant == Variant::Female ? 0 : 1]; }
    TColor background() const override { return back; }
    TColor tint() const override { return tintColor; }
    FramesGuide framesGuide() const override { return guide; }
    void activate(int row, Variant variant) override { activated.emplace_back(row, variant); }
    void beginItemMove() override { ++moveStarts; }
    void dragItem(int right, int down) override { drags.emplace_back(right, down); }
    bool guardChanges() override { return true; }
    void filesChanged() override {}

    // Adds up the logged steps: (1, 0) then (2, -1) gives (3, -1), and no steps give (0, 0).
    QPoint dragged() const
    {
        QPoint sum;
        for (const QPoint step : drags)
            sum += step;
        return sum;
    }
};

} // namespace zarvel::ui::test
