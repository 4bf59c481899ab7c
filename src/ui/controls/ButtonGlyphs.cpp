/*
 * Draws the button pictures as vector shapes, so no image files are needed. A picture function
 * hands its drawing lambda and an optional ink colour to make, which returns a Glyph that sets up
 * the painter, picks the ink for the enabled or disabled state and runs the lambda. icon calls
 * such a Glyph twice to build the normal and the disabled pixmap of a QIcon. The pictures share no
 * state; a Glyph owns its lambda and can be kept and called again.
 */
#include "ui/controls/ButtonGlyphs.h"

#include <QPainterPath>
#include <QPixmap>

namespace zarvel::ui::glyphs {

namespace {

// Draws in a 16 x 16 design space centred in the rectangle.
Glyph make(std::function<void(QPainter&, const QColor& ink)> draw, QColor colour = QColor(0, 0, 0))
{
    // The lambda is moved into the returned closure, so the Glyph stays usable after make has
    // returned. save and restore bracket the drawing because the pictures change pen, brush, font
    // and render hints freely.
    return [draw = std::move(draw), colour](QPainter& p, const QRect& r, bool enabled) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        // The middle of the design space, 7.5, lands on the rectangle's integer centre. For
        // QRect(1, 1, 16, 16) that centre is 8, a shift of 0.5, so whole design coordinates fall
        // on pixel centres and thin lines stay sharp.
        p.translate(r.center().x() - 7.5, r.center().y() - 7.5);
        // The lambdas are not told the state; some compare the ink with this exact grey to choose
        // their fill. Changing it here means changing it there, and a picture whose normal ink
        // were this grey would be drawn as disabled.
        const QColor ink = enabled ? colour : QColor(128, 128, 128);
        draw(p, ink);
        p.restore();
    };
}

QPen pen(const QColor& c, qreal w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

} // namespace

QIcon icon(const Glyph& glyph)
{
    QIcon result;
    for (bool enabled : {true, false}) {
        QPixmap pixmap(18, 18);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // The rectangle leaves a pixel of margin on each side for strokes that reach past the
        // design space.
        glyph(painter, QRect(1, 1, 16, 16), enabled);
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        result.addPixmap(pixmap, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return result;
}

Glyph mousePointer()
{
    return make([](QPainter& p, const QColor& ink) {
        QPainterPath path;
        path.moveTo(4, 1); path.lineTo(4, 13); path.lineTo(7, 10); path.lineTo(9.5, 15);
        path.lineTo(11, 14.3); path.lineTo(8.6, 9.5); path.lineTo(12.5, 9.5); path.closeSubpath();
        p.setPen(pen(ink, 1)); p.setBrush(Qt::white); p.drawPath(path);
    });
}

Glyph paintBrush()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 2)); p.drawLine(QPointF(13, 2), QPointF(7, 9));
        QPainterPath tip; tip.moveTo(7, 8); tip.quadTo(2, 9, 2, 14); tip.quadTo(7, 14, 8.5, 10); tip.closeSubpath();
        p.setPen(pen(ink, 1)); p.setBrush(ink == QColor(128, 128, 128) ? ink : QColor(160, 60, 20)); p.drawPath(tip);
    });
}

Glyph eraser()
{
    return make([](QPainter& p, const QColor& ink) {
        QPolygonF body({{2, 10}, {8, 3}, {14, 8}, {8, 14}});
        p.setPen(pen(ink, 1)); p.setBrush(ink == QColor(128, 128, 128) ? QColor(200, 200, 200) : QColor(240, 150, 170));
        p.drawPolygon(body);
        p.drawLine(QPointF(5, 6.5), QPointF(11, 11.5));
    });
}

Glyph pipette()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 2.2)); p.drawLine(QPointF(3, 13), QPointF(10, 6));
        p.setPen(pen(ink, 1)); p.setBrush(ink); p.drawEllipse(QPointF(11.5, 4.5), 2.5, 2.5);
    });
}

Glyph dot(int diameter)
{
    return make([diameter](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen); p.setBrush(ink);
        // Dividing by 2.0 keeps the half pixel of odd diameters: 7 gives a radius of 3.5, reaching
        // from 4 to 11.
        p.drawEllipse(QPointF(7.5, 7.5), diameter / 2.0, diameter / 2.0);
    });
}

Glyph walkingFigure()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 1.6)); p.setBrush(ink);
        p.drawEllipse(QPointF(8, 2.5), 1.6, 1.6);
        p.drawLine(QPointF(8, 5), QPointF(7, 10));
        p.drawLine(QPointF(7, 10), QPointF(4, 15)); p.drawLine(QPointF(7, 10), QPointF(10, 15));
        p.drawLine(QPointF(8, 6), QPointF(4.5, 9)); p.drawLine(QPointF(8, 6), QPointF(11, 8.5));
    });
}

Glyph grid()
{
    return make([](QPainter& p, const QColor& ink) {
        // Smoothing is switched off for crisp one-pixel lines; make's restore brings the caller's
        // setting back.
        p.setRenderHint(QPainter::Antialiasing, false); p.setPen(QPen(ink, 1));
        // Lines at 1, 5, 9 and 13 make three by three squares of pitch 4.
        for (int i = 1; i <= 14; i += 4) {
            p.drawLine(i, 1, i, 13); p.drawLine(1, i, 13, i);
        }
    });
}

Glyph magnifier(bool plus)
{
    return make([plus](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 1.4)); p.setBrush(Qt::NoBrush); p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
        p.setPen(pen(ink, 2.4)); p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        // The bar is centred on the lens at (6.5, 6.5); the plus form adds the upright stroke
        // across it.
        p.setPen(pen(ink, 1.4)); p.drawLine(QPointF(4.3, 6.5), QPointF(8.7, 6.5));
        if (plus) p.drawLine(QPointF(6.5, 4.3), QPointF(6.5, 8.7));
    }, plus ? QColor(0, 0, 0) : QColor(0, 0, 0));
}

Glyph curvedArrow()
{
    return make([](QPainter& p, const QColor& ink) {
        QPainterPath arc; arc.moveTo(4, 7); arc.cubicTo(6, 2, 14, 3, 13, 9); arc.cubicTo(12.5, 12, 10, 13.5, 7, 13.5);
        // With a brush set, drawPath would also fill the area between the open arc's ends.
        p.setPen(pen(ink, 1.6)); p.setBrush(Qt::NoBrush); p.drawPath(arc);
        p.setBrush(ink); p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 8.5}, {1.5, 9}}));
    }, QColor(0, 0, 128));
}

Glyph questionMark()
{
    return make([](QPainter& p, const QColor& ink) {
        // A pixel size, not a point size, keeps the mark within the 16 units whatever the screen's
        // resolution.
        QFont f = p.font(); f.setBold(true); f.setPixelSize(14); p.setFont(f); p.setPen(ink);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    }, QColor(0, 0, 128));
}

Glyph movieCamera()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 1)); p.setBrush(ink);
        p.drawEllipse(QPointF(4.5, 4), 2.5, 2.5); p.drawEllipse(QPointF(10, 4), 2.5, 2.5);
        p.drawRect(QRectF(1.5, 7, 10, 6));
        p.drawPolygon(QPolygonF({{11.5, 10}, {15, 7.5}, {15, 12.5}}));
    });
}

Glyph playTriangle()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 1)); p.setBrush(ink); p.drawPolygon(QPolygonF({{4, 2.5}, {13, 7.5}, {4, 12.5}}));
    }, QColor(0, 128, 0));
}

Glyph stopSquare()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen); p.setBrush(ink); p.drawRect(QRectF(3.5, 3.5, 8, 8));
    }, QColor(0, 0, 0));
}

Glyph floppyDisk()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 1)); p.setBrush(ink == QColor(128, 128, 128) ? ink : QColor(40, 40, 140));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white); p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(190, 190, 190)); p.drawRect(QRectF(4, 9, 8, 5.5));
    });
}

Glyph openFolder()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 1)); p.setBrush(QColor(230, 200, 90));
        p.drawPolygon(QPolygonF({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}}));
        p.setBrush(QColor(250, 225, 120));
        p.drawPolygon(QPolygonF({{3, 7}, {15, 7}, {13, 13}, {1, 13}}));
    });
}

Glyph closeDoor()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 1)); p.setBrush(Qt::NoBrush); p.drawRect(QRectF(3, 1.5, 10, 13));
        p.setBrush(QColor(120, 90, 60)); p.drawPolygon(QPolygonF({{3, 1.5}, {9, 3.5}, {9, 16}, {3, 14.5}}));
    });
}

Glyph abortCross()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 2.6)); p.drawLine(QPointF(3, 3), QPointF(12, 12)); p.drawLine(QPointF(12, 3), QPointF(3, 12));
    }, QColor(200, 0, 0));
}

Glyph okTick()
{
    return make([](QPainter& p, const QColor& ink) {
        p.setPen(pen(ink, 2.6)); p.drawPolyline(QPolygonF({{2, 8}, {6, 12}, {14, 3}}));
    }, QColor(0, 140, 0));
}

} // namespace zarvel::ui::glyphs
