#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <utility>

namespace zarvel::ui {

// Where the Frames view puts its pictures: one cell per row of the item list, the frame on
// the female puppy and on the male one side by side under their labels, cells in lines as
// many as the width takes. Positions are in the view's content coordinates (scrolled).
// Converting a point to a picture happens here only.
class FramesLayout {
public:
    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 4;
    static constexpr int kPadding = 6;     // around the two pictures, room for the marks
    static constexpr int kGap = 4;         // between the two pictures
    static constexpr int kLabelHeight = 16;

    FramesLayout(int rows, int scale, int width, int pictureWidth, int pictureHeight)
        : m_rows(rows), m_scale(scale), m_pictureWidth(pictureWidth * scale), m_pictureHeight(pictureHeight * scale)
    {
        m_columns = std::max(1, width / cellWidth());
    }

    int rows() const { return m_rows; }
    int scale() const { return m_scale; }
    int columns() const { return m_columns; }
    int cellWidth() const { return 2 * kPadding + 2 * m_pictureWidth + kGap; }
    int cellHeight() const { return 2 * kPadding + kLabelHeight + m_pictureHeight; }
    int contentWidth() const { return m_columns * cellWidth(); }
    int contentHeight() const { return (m_rows + m_columns - 1) / m_columns * cellHeight(); }

    QRect cell(int row) const
    {
        return {row % m_columns * cellWidth(), row / m_columns * cellHeight(), cellWidth(), cellHeight()};
    }
    // The picture of a row on a puppy (0 female, 1 male).
    QRect picture(int row, int variant) const
    {
        const QRect c = cell(row);
        return {c.left() + kPadding + variant * (m_pictureWidth + kGap), c.top() + kPadding + kLabelHeight,
                m_pictureWidth, m_pictureHeight};
    }
    // The label above a picture.
    QRect label(int row, int variant) const
    {
        const QRect p = picture(row, variant);
        return {p.left(), p.top() - kLabelHeight, p.width(), kLabelHeight};
    }

    // The picture under a point: {row, variant}, or {-1, -1}.
    std::pair<int, int> pictureAt(QPoint pos) const
    {
        if (pos.x() < 0 || pos.y() < 0 || pos.x() >= contentWidth())
            return {-1, -1};
        const int row = pos.y() / cellHeight() * m_columns + pos.x() / cellWidth();
        if (row >= m_rows)
            return {-1, -1};
        for (int variant = 0; variant < 2; ++variant) {
            if (picture(row, variant).contains(pos))
                return {row, variant};
        }
        return {-1, -1};
    }

    // The rows whose cells meet the band top .. top + height - 1: [first, last).
    std::pair<int, int> rowsIn(int top, int height) const
    {
        const int firstLine = std::max(0, top / cellHeight());
        const int lastLine = (std::max(0, top + height - 1)) / cellHeight() + 1;
        return {std::min(m_rows, firstLine * m_columns), std::min(m_rows, lastLine * m_columns)};
    }

private:
    int m_rows;
    int m_scale;
    int m_pictureWidth;
    int m_pictureHeight;
    int m_columns = 1;
};

} // namespace zarvel::ui
