// The key table of the two windows.
#include "ui/Shortcuts.h"

#include <algorithm>
#include <stdexcept>

namespace zarvel::ui {

// The single source for keys and their descriptions: the lookups and the key list below all read
// it. It is built on the first call and lives until the program ends, so references to its rows
// stay valid. Row order matters only within one place, where it sets the order of keyList(). A
// command should have one row, as lookups stop at the first; that is why the second redo key has a
// command of its own, RedoAlso. The moves by 10 with Shift have no rows and are named only in the
// text.
const std::vector<Shortcut>& shortcutTable()
{
    static const std::vector<Shortcut> table = {
        {Command::Save, KeyPlace::Both, Qt::CTRL | Qt::Key_S, "Save (the Save button)"},
        {Command::Undo, KeyPlace::Both, Qt::CTRL | Qt::Key_Z, "undo (the undo button): strokes, moves and operations across frames"},
        {Command::Redo, KeyPlace::Both, Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "redo what undo took back"},
        {Command::RedoAlso, KeyPlace::Both, Qt::CTRL | Qt::Key_Y, "redo, as Ctrl+Shift+Z"},
        {Command::FramesView, KeyPlace::Both, Qt::CTRL | Qt::SHIFT | Qt::Key_F, "opens and closes the Frames view"},
        {Command::OnionSkin, KeyPlace::Both, Qt::CTRL | Qt::SHIFT | Qt::Key_O, "shows or hides the onion skin"},
        {Command::Outfit, KeyPlace::Both, Qt::CTRL | Qt::SHIFT | Qt::Key_W, "shows or hides the other items of the edited item's outfit"},
        {Command::MoveLeft, KeyPlace::Both, Qt::ALT | Qt::Key_Left, "moves the item (in the Frames window the selected frames' items) left; with Shift by 10"},
        {Command::MoveRight, KeyPlace::Both, Qt::ALT | Qt::Key_Right, "moves them right; with Shift by 10"},
        {Command::MoveUp, KeyPlace::Both, Qt::ALT | Qt::Key_Up, "moves them up; with Shift by 10"},
        {Command::MoveDown, KeyPlace::Both, Qt::ALT | Qt::Key_Down, "moves them down; with Shift by 10"},
        {Command::PenPalette, KeyPlace::Main, Qt::CTRL | Qt::SHIFT | Qt::Key_P, "the edited item's colour table under the pen swatch"},
        {Command::Fill, KeyPlace::Grid, QKeyCombination(Qt::Key_G), "the fill tool"},
        {Command::Line, KeyPlace::Grid, QKeyCombination(Qt::Key_L), "the line tool"},
        {Command::Rectangle, KeyPlace::Grid, QKeyCombination(Qt::Key_U), "the rectangle tool"},
        {Command::FilledRectangle, KeyPlace::Grid, Qt::SHIFT | Qt::Key_U, "the filled rectangle tool"},
        {Command::Select, KeyPlace::Grid, QKeyCombination(Qt::Key_M), "the selection tool"},
        {Command::Draw, KeyPlace::Grid, QKeyCombination(Qt::Key_B), "the draw button"},
        {Command::Erase, KeyPlace::Grid, QKeyCombination(Qt::Key_E), "the erase button"},
        {Command::Pipette, KeyPlace::Grid, QKeyCombination(Qt::Key_I), "the pipette button"},
        {Command::MirrorHorizontally, KeyPlace::Grid, Qt::SHIFT | Qt::Key_H, "mirrors the selection (or the item) horizontally"},
        {Command::MirrorVertically, KeyPlace::Grid, Qt::SHIFT | Qt::Key_V, "mirrors it vertically"},
        {Command::Copy, KeyPlace::Grid, Qt::CTRL | Qt::Key_C, "copies the selection (or the item) to the clipboard"},
        {Command::Cut, KeyPlace::Grid, Qt::CTRL | Qt::Key_X, "cuts the selection to the clipboard"},
        {Command::Paste, KeyPlace::Grid, Qt::CTRL | Qt::Key_V, "pastes the clipboard's image, floating"},
        {Command::Delete, KeyPlace::Grid, QKeyCombination(Qt::Key_Delete), "the selection becomes white"},
        {Command::CopyItem, KeyPlace::Frames, Qt::CTRL | Qt::SHIFT | Qt::Key_D, "copies the edited frame's item to the selected frames"},
        {Command::FitToPuppy, KeyPlace::Frames, Qt::CTRL | Qt::SHIFT | Qt::Key_T, "fits the selected frames to the puppy"},
        {Command::ApplyChanges, KeyPlace::Frames, Qt::CTRL | Qt::SHIFT | Qt::Key_E, "applies the edited frame's changes to the selected frames"},
        {Command::ApplyAgainstPuppy, KeyPlace::Frames, Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E, "applies them against each frame's puppy"},
        {Command::Play, KeyPlace::Frames, QKeyCombination(Qt::Key_Space), "plays every animation in place, or stops"},
        {Command::SelectAllFrames, KeyPlace::FramesPictures, Qt::CTRL | Qt::Key_A, "selects every frame"},
        {Command::LargerPictures, KeyPlace::FramesPictures, Qt::CTRL | Qt::Key_Plus, "larger pictures"},
        {Command::SmallerPictures, KeyPlace::FramesPictures, Qt::CTRL | Qt::Key_Minus, "smaller pictures"},
    };
    return table;
}

// Searches the table from the top and returns a reference into it, which the caller may keep.
const Shortcut& shortcutOf(Command command)
{
    const std::vector<Shortcut>& table = shortcutTable();
    const auto found = std::find_if(table.begin(), table.end(), [command](const Shortcut& s) { return s.command == command; });
    // A command added to the enum without a row ends up here at its first lookup, rather than
    // yielding an empty key.
    if (found == table.end())
        throw std::logic_error("a command without a key");
    return *found;
}

QKeySequence keysOf(Command command)
{
    return QKeySequence(shortcutOf(command).keys);
}

// Portable text is the same on every platform and in every language, for example "Ctrl+Shift+Z"
// for Redo, so it suits both tooltips and the generated list.
QString keysText(Command command)
{
    return keysOf(command).toString(QKeySequence::PortableText);
}

// Appends the key in brackets: "Save" with Command::Save gives "Save (Ctrl+S)".
QString withKeys(const QString& text, Command command)
{
    return text + QStringLiteral(" (") + keysText(command) + QLatin1Char(')');
}

// Gives a bracketed remark to append to a longer text, hence the leading space: Command::Undo with
// "undoes" gives " (Ctrl+Z undoes)".
QString keysNote(Command command, const QString& does)
{
    return QStringLiteral(" (") + keysText(command) + QLatin1Char(' ') + does + QLatin1Char(')');
}

// Writes the table as Markdown, one small table for each place, with the keys on the left and what
// they do on the right.
std::string keyList()
{
    // Sets the order and the titles of the sections. A place missing here would drop its rows from
    // the list without any error, so a new KeyPlace needs an entry too.
    const struct {
        KeyPlace place;
        const char* title;
    } places[] = {{KeyPlace::Both, "Both windows"},
                  {KeyPlace::Main, "The main window"},
                  {KeyPlace::Grid, "The grid, while it has the focus"},
                  {KeyPlace::Frames, "The Frames window"},
                  {KeyPlace::FramesPictures, "The Frames window's pictures"}};
    std::string text;
    for (const auto& place : places) {
        // Every row ends with a line break, so the extra one before each later title leaves the
        // blank line that separates two Markdown tables. The first title gets none, as the text is
        // still empty.
        text += std::string(text.empty() ? "" : "\n") + "| " + place.title + " | |\n|---|---|\n";
        for (const Shortcut& s : shortcutTable()) {
            // Each place goes through the whole table and picks its own rows, so rows of one place
            // need not stand together. Save comes out as "| Ctrl+S | Save (the Save button) |"; a
            // vertical bar in a description would split its cell.
            if (s.place == place.place)
                text += "| " + keysText(s.command).toStdString() + " | " + s.what + " |\n";
        }
    }
    return text;
}

} // namespace zarvel::ui
