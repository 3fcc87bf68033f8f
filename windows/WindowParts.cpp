/*
 * Builds the parts the settings and help windows share. MakeBackToolBar creates each toolbar
 * widget, stores it through the caller's pointer references in TBackToolBar and names it from
 * TBackToolBarNames, nesting the back button and back area in a left layout and the title in a
 * layout beside it, then arranges the window once all parts exist; it wires no clicks, which each
 * window does itself. MakeVertScrollBox wraps given content, and SetBorderIcons rebuilds the
 * title-bar flags.
 */
#include "windows/WindowParts.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int BackPartWidth = 103;
constexpr float TitleFontSize = 20;

// A white left arrow, drawn so it reads on the dark toolbar at any scale.
QIcon BackArrowIcon() {
    // Drawn on a 64 by 64 transparent pixmap and scaled down by the icon size: a 48 high toolbar
    // shows it at 24 by 24.
    const int size = 64;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath arrow;
    arrow.moveTo(34, 14);
    arrow.lineTo(16, 32);
    arrow.lineTo(34, 50);
    arrow.moveTo(17, 32);
    arrow.lineTo(50, 32);
    p.drawPath(arrow);
    return QIcon(pm);
}
} // namespace

void MakeBackToolBar(QWidget* window, int height, const QString& title, const TBackToolBar& t,
                     const TBackToolBarNames& names) {
    t.ToolBar = new TRectangle(window, QLatin1String(names.ToolBar));
    // The colour of the main window's toolbar.
    t.ToolBar->SetFillColor(QColor(0x26, 0x2b, 0x36));
    t.ToolBar->resize(window->width(), height);
    SetAlign(t.ToolBar, TAlign::Top);

    t.BackLayout = new TLayout(t.ToolBar, QLatin1String(names.BackLayout));
    t.BackLayout->resize(BackPartWidth, height);
    SetAlign(t.BackLayout, TAlign::Left);

    t.BackButton = new TButton(t.BackLayout, QLatin1String(names.BackButton));
    t.BackButton->setFocusPolicy(Qt::NoFocus);
    // Escape leaves the window as the back button does.
    t.BackButton->Cancel = true;
    t.BackButton->setIcon(BackArrowIcon());
    t.BackButton->setIconSize(QSize(height / 2, height / 2));
    t.BackButton->resize(height, height);
    SetAlign(t.BackButton, TAlign::Left);

    t.BackArea = new TRectangle(t.BackLayout, QLatin1String(names.BackArea));
    t.BackArea->SetFillColor(BackAreaColor());
    t.BackArea->setCursor(Qt::PointingHandCursor);
    SetAlign(t.BackArea, TAlign::Client);

    t.BackLabel = new TLabel(t.BackArea, QLatin1String(names.BackLabel));
    t.BackLabel->setWordWrap(false);
    // Lets presses and pointer moves over the text pass through to BackArea, so clicking the word
    // acts on the area beneath it.
    t.BackLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    t.BackLabel->SetAutoSize(true);
    t.BackLabel->SetText(QStringLiteral("Back"));
    SetAlign(t.BackLabel, TAlign::Center);

    t.TitleLayout = new TLayout(t.ToolBar, QLatin1String(names.TitleLayout));
    SetAlign(t.TitleLayout, TAlign::Client);

    t.Title = new TLabel(t.TitleLayout, QLatin1String(names.Title));
    t.Title->setWordWrap(false);
    t.Title->SetAutoSize(true);
    t.Title->SetFontSize(TitleFontSize);
    t.Title->SetText(title);
    SetAlign(t.Title, TAlign::Center);

    ArrangeChildren(window);
}

QScrollArea* MakeVertScrollBox(QWidget* window, QWidget* content) {
    auto* box = new QScrollArea(window);
    box->setObjectName(QStringLiteral("VertScrollBox1"));
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With sideways scrolling off and the widget resized to the viewport, the content's width
    // follows the window while a fixed height such as the settings' 550 is kept, leaving only
    // vertical scrolling.
    box->setWidgetResizable(true);
    box->setWidget(content);
    SetAlign(box, TAlign::Client);
    return box;
}

void SetBorderIcons(QWidget* window, bool minimizeButton) {
    // The window type (a dialog of the main window, or a window of its own) stays.
    Qt::WindowFlags flags = (window->windowFlags() & Qt::WindowType_Mask) |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                            Qt::WindowCloseButtonHint;
    if (minimizeButton)
        flags |= Qt::WindowMinimizeButtonHint;
    window->setWindowFlags(flags);
}
