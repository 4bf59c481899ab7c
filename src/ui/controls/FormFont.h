#pragma once

#include <QApplication>
#include <QFont>

namespace zarvel::ui {

// The windows' font: the platform's default sans font at 8 points, 11 pixels high.
inline QFont formFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

} // namespace zarvel::ui
