/*
 * A side menu for a target widget, working in one of two modes. In Panel mode it is a fixed column
 * of FMenuWidth at the host's left, with the target filling the rest. In Drawer mode the target
 * fills the host and the menu slides in over it from the left, above a shade. Event filters on the
 * host, the window, the shade and the target drive it: a resize relays out, Escape or a click on
 * the shade closes the drawer, and a drag from the target's left edge opens it. FDrawerOpen holds
 * the drawer's state, and FSlide moves the widget between the open and closed positions.
 */
#include "platform/MultiView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTouchEvent>

// parent must not be null: the shade is created in it as a sibling, so it can cover the target,
// and Relayout reads its size at once.
TMultiView::TMultiView(QWidget* parent, QWidget* target, int width, const QString& name)
    : QWidget(parent), FTarget(target), FMenuWidth(width) {
    setObjectName(name);
    setAutoFillBackground(true);
    // Darkens the globe behind an open drawer; a click on it closes the drawer.
    FShade = new QWidget(parent);
    FShade->setObjectName(name + QStringLiteral("Shade"));
    FShade->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 110);"));
    FShade->hide();
    FShade->installEventFilter(this);
    FSlide = new QPropertyAnimation(this, "pos", this);
    FSlide->setDuration(180);
    // The drawer hides only if it is still closed when a slide ends, so reopening it during a
    // closing slide leaves it shown.
    connect(FSlide, &QPropertyAnimation::finished, this, [this] {
        if (FMode == TMultiViewMode::Drawer && !FDrawerOpen)
            hide();
    });
    parent->installEventFilter(this);
    target->installEventFilter(this);
    // Keys nobody took on the way up reach the window: Escape closes the drawer.
    FWindow = parent->window();
    FWindow->installEventFilter(this);
    Relayout();
}

void TMultiView::SetMode(TMultiViewMode mode) {
    if (mode == FMode)
        return;
    FMode = mode;
    // Changing mode always leaves the drawer closed, with no slide running.
    FDrawerOpen = false;
    FSlide->stop();
    Relayout();
}

bool TMultiView::IsShowed() const {
    return FMode == TMultiViewMode::Panel ? true : FDrawerOpen;
}

void TMultiView::ShowMaster() {
    if (FMode != TMultiViewMode::Drawer || FDrawerOpen)
        return;
    FDrawerOpen = true;
    PlaceDrawer(true);
}

void TMultiView::HideMaster() {
    if (FMode != TMultiViewMode::Drawer || !FDrawerOpen)
        return;
    FDrawerOpen = false;
    PlaceDrawer(true);
}

void TMultiView::Relayout() {
    QWidget* host = parentWidget();
    const int w = host->width(), h = host->height();
    if (FMode == TMultiViewMode::Panel) {
        FShade->hide();
        setGeometry(0, 0, FMenuWidth, h);
        // The width is clamped at zero, so a 200-pixel host with a 250-pixel menu gives the target
        // width 0.
        FTarget->setGeometry(FMenuWidth, 0, std::max(0, w - FMenuWidth), h);
        show();
    } else {
        FTarget->setGeometry(0, 0, w, h);
        PlaceDrawer(false);
    }
}

void TMultiView::PlaceDrawer(bool animate) {
    QWidget* host = parentWidget();
    resize(FMenuWidth, host->height());
    FShade->setGeometry(0, 0, host->width(), host->height());
    const QPoint open(0, 0), closed(-FMenuWidth, 0);
    FSlide->stop();
    if (FDrawerOpen) {
        FShade->show();
        FShade->raise();
        show();
        raise();
        if (animate) {
            // A slide that reverses part way starts from where the widget stands. With a 300-pixel
            // menu caught visible at x = -120, it opens from -120 rather than from -300.
            FSlide->setStartValue(pos().x() > closed.x() && isVisible() ? pos() : closed);
            FSlide->setEndValue(open);
            FSlide->start();
        } else {
            move(open);
        }
    } else {
        FShade->hide();
        // A drawer that is already hidden is moved to the closed position without a slide.
        if (animate && isVisible()) {
            FSlide->setStartValue(pos());
            FSlide->setEndValue(closed);
            FSlide->start();
        } else {
            move(closed);
            hide();
        }
    }
}

bool TMultiView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FWindow && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Escape is consumed only while the drawer is open; otherwise it goes on as usual.
        if (ke->key() == Qt::Key_Escape && FMode == TMultiViewMode::Drawer && FDrawerOpen) {
            HideMaster();
            return true;
        }
    } else if (watched == parentWidget() && e->type() == QEvent::Resize) {
        Relayout();
    } else if (watched == FShade && e->type() == QEvent::MouseButtonPress) {
        HideMaster();
        return true;
    } else if (watched == FTarget) {
        return TargetInput(e);
    }
    return QWidget::eventFilter(watched, e);
}

bool TMultiView::TargetInput(QEvent* e) {
    const bool closedDrawer = FMode == TMultiViewMode::Drawer && !FDrawerOpen;
    // A drag that starts in the touch area at the left edge pulls the drawer out.
    auto dragged = [this](float x) {
        // The drawer opens once the pointer has moved more than 20 pixels right of where it
        // started: from 5 to 26 is 21, which opens it.
        if (x - FEdgeStartX > 20) {
            FEdgePressed = false;
            ShowMaster();
        }
    };
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        // The pointer also turns the globe, as it always has.
        const float x = float(static_cast<QMouseEvent*>(e)->position().x());
        // A mouse press is never consumed, so the target still gets it; it only arms the edge drag
        // while the drawer is closed.
        FEdgePressed = closedDrawer && x < TouchAreaSize;
        FEdgeStartX = int(x);
        break;
    }
    case QEvent::MouseMove:
        if (FEdgePressed && closedDrawer)
            dragged(float(static_cast<QMouseEvent*>(e)->position().x()));
        break;
    case QEvent::MouseButtonRelease:
        FEdgePressed = false;
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        // A finger that starts at the edge belongs to the drawer, not to the
        // globe: the target sees none of that touch sequence.
        auto* te = static_cast<QTouchEvent*>(e);
        const float x = te->points().isEmpty() ? 0.f : float(te->points().first().position().x());
        if (e->type() == QEvent::TouchBegin) {
            FEdgeTouch = closedDrawer && x < TouchAreaSize;
            FEdgePressed = FEdgeTouch;
            FEdgeStartX = int(x);
        }
        // A touch that did not begin in the edge area passes through to the target untouched.
        if (!FEdgeTouch)
            break;
        if (e->type() == QEvent::TouchUpdate && FEdgePressed && closedDrawer)
            dragged(x);
        else if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel)
            FEdgeTouch = FEdgePressed = false;
        // Each event of an edge touch is accepted and swallowed, including its end or cancel,
        // after which the edge state is cleared.
        te->accept();
        return true;
    }
    default:
        break;
    }
    return false;
}
