#pragma once

// Applying the changes of one frame's item to other frames: the pixels in which the edited
// item differs from its file (as last saved or read) are written into each target, every
// other pixel of the target and its anchors kept. One of the frame operations
// (FrameOperations.h): it returns a FramePlan and writes nothing itself.

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/frame/Composition.h"
#include "core/check/FrameCheck.h"
#include "core/operations/FrameOperations.h"
#include "core/operations/FramePlan.h"

#include <optional>
#include <string>
#include <vector>

namespace zarvel::core {

// One pixel of an edited item that differs from its file, in item coordinates.
struct PixelChange {
    int x = 0;
    int y = 0;
    TColor color = clWhite;
    bool operator==(const PixelChange& other) const { return x == other.x && y == other.y && color == other.color; }
};

// The pixels of `edited` that differ from `before`, row by row. Both are items as the editor
// holds them; a pixel of `edited` outside `before` counts as changed.
std::vector<PixelChange> changedPixels(const Bitmap& before, const Bitmap& edited);

struct ApplyRequest {
    std::string source;  // the frame whose changes are applied; not changed itself
    Bitmap edited;       // its item as edited (as the editor holds it, pure black turned white)
    // Its place: where the editor holds it (moved and not yet saved, say); nullopt for its
    // values in the item folder's list. Used only against the puppy.
    std::optional<AnchorCenters> sourceCenters;
    // False: each change lands at the same item coordinates of every target. True: at the
    // same place against each frame's puppy (the reference variant's) as against the
    // source frame's puppy.
    bool againstPuppy = false;
    Variant reference = Variant::Female;
};

// Writes the changes of the source's item (`edited` against the source's file, read as the
// editor reads it) into every other frame of the rows. Each target keeps its format, size,
// every other pixel and its anchors; a changed pixel is stored as the pen stores a colour
// (a colour table's nearest entry). Report lines, also the plan's `review`, name per frame
// the changes that fall outside its bitmap ("NAME: N of M changed pixels fall outside its
// bitmap, left out") and the colours its table stores otherwise ("NAME: its colours store
// FF0000 as FE0000"). A source whose item does not differ from its file plans nothing, with
// the report line "NAME: its item does not differ from its file".
FramePlan planApply(const FrameSelection& frames, const ApplyRequest& request, const StepProgress& progress = {});

} // namespace zarvel::core
