#pragma once
// Parts shared by the settings and help windows: the toolbar with a bordered
// back-arrow button and a "Back" area on the left (both close the window) and
// the window's title centred in the rest, and the vertical scroll box.
#include "platform/Layouts.h"

#include <QColor>
#include <QScrollArea>

// The "Back" area's fill, normal and under the pointer.
inline QColor BackAreaColor() {
    return QColor::fromRgba(0xFF172230);
}
inline QColor BackAreaHoverColor() {
    return QColor::fromRgba(0xFF2B5697);
}

// The toolbar's components, filled in by MakeBackToolBar, with their names.
struct TBackToolBar {
    TRectangle*& ToolBar;
    TLayout*& BackLayout;
    TButton*& BackButton;
    TRectangle*& BackArea;
    TLabel*& BackLabel;
    TLayout*& TitleLayout;
    TLabel*& Title;
};
struct TBackToolBarNames {
    const char *ToolBar, *BackLayout, *BackButton, *BackArea, *BackLabel, *TitleLayout, *Title;
};

// Builds the toolbar across the top of window, height high; the back button is
// height x height and the left part 103 wide.
void MakeBackToolBar(QWidget* window, int height, const QString& title, const TBackToolBar& parts,
                     const TBackToolBarNames& names);

// A vertical scroll box filling the rest of window, scrolling content.
QScrollArea* MakeVertScrollBox(QWidget* window, QWidget* content);

// Title-bar buttons for the system menu, maximising and closing, and for
// minimising if asked: a dialog gets none of the last three unless set.
void SetBorderIcons(QWidget* window, bool minimizeButton);
