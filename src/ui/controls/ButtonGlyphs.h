#pragma once

#include <QIcon>
#include <QPainter>
#include <QRect>

#include <functional>

namespace zarvel::ui::glyphs {

// Small pictures of the tool buttons, drawn into the button's content rectangle;
// a disabled button shows its picture greyed.
using Glyph = std::function<void(QPainter&, const QRect&, bool enabled)>;

// An 18 x 18 icon of the glyph, with its greyed image for the disabled state.
QIcon icon(const Glyph& glyph);

Glyph mousePointer();
Glyph paintBrush();
Glyph eraser();
Glyph pipette();
Glyph dot(int diameter);
Glyph walkingFigure();
Glyph grid();
Glyph magnifier(bool plus);
Glyph curvedArrow();
Glyph questionMark();
Glyph movieCamera();
Glyph playTriangle();
Glyph stopSquare();
Glyph floppyDisk();
Glyph openFolder();
Glyph closeDoor();
Glyph abortCross();
Glyph okTick();

} // namespace zarvel::ui::glyphs
