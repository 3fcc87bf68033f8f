#pragma once
// The toolbar shared by the settings and help windows: on the left a bordered
// back-arrow button and a "Back" area, both closing the window; the window's
// title centred in the rest.
#include "platform/Layouts.h"

#include <QColor>

// The "Back" area's fill, normal and under the pointer.
inline QColor BackAreaColor() {
    return QColor::fromRgba(0xFF172230);
}
inline QColor BackAreaHoverColor() {
    return QColor::fromRgba(0xFF2B5697);
}

struct TBackToolBarNames {
    const char *ToolBar, *BackLayout, *BackButton, *BackArea, *BackLabel, *TitleLayout, *Title;
};

struct TBackToolBar {
    TRectangle* ToolBar;
    TLayout* BackLayout;
    TButton* BackButton;
    TRectangle* BackArea;
    TLabel* BackLabel;
    TLayout* TitleLayout;
    TLabel* Title;
};

// Builds the toolbar across the top of window, height high; the back button is
// height x height and the left part 103 wide.
TBackToolBar MakeBackToolBar(QWidget* window, int height, const TBackToolBarNames& names,
                             const QString& title);
