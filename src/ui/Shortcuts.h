#pragma once

#include <QKeySequence>
#include <QString>

#include <string>
#include <vector>

namespace zarvel::ui {

// Every key of the two windows, in one table (Shortcuts.cpp): the windows' shortcuts are
// made from it, the menus and tooltips show its text, and keyList() prints it for the README.
enum class Command {
    // both windows
    Save, Undo, Redo, RedoAlso, FramesView, OnionSkin, Outfit, MoveLeft, MoveRight, MoveUp, MoveDown,
    // the main window
    PenPalette,
    // the grid, while it has the focus
    Fill, Line, Rectangle, FilledRectangle, Select, Draw, Erase, Pipette, MirrorHorizontally, MirrorVertically,
    Copy, Cut, Paste, Delete,
    // the Frames window
    CopyItem, FitToPuppy, ApplyChanges, ApplyAgainstPuppy, Play, SelectAllFrames, LargerPictures, SmallerPictures,
};

// Where a key works. Window keys are shortcuts of their window (an action or a QShortcut);
// grid and Frames-picture keys are read by the focused widget's key handler.
enum class KeyPlace { Both, Main, Grid, Frames, FramesPictures };

struct Shortcut {
    Command command;
    KeyPlace place;
    QKeyCombination keys;
    const char* what; // for the key list
};

const std::vector<Shortcut>& shortcutTable();
const Shortcut& shortcutOf(Command command);
QKeySequence keysOf(Command command);
// The keys as the menus and tooltips show them: "Ctrl+Shift+D".
QString keysText(Command command);
// `text` with the keys in brackets, for a tooltip: "... (Ctrl+Shift+D)".
QString withKeys(const QString& text, Command command);
// A note of what the keys do, for a status line: " (Ctrl+Z undoes)".
QString keysNote(Command command, const QString& does);
// The key list of the README: one Markdown table per place.
std::string keyList();

} // namespace zarvel::ui
