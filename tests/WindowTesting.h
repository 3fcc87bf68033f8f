#pragma once
// Helpers for tests of the secondary windows.
#include "app/MainUnit.h"
#include "globe/GlobeTypes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

// Keeps activation from restoring the remembered layer, which would close the
// window under test: the tests share one display, where the focus comes and
// goes with the other tests' windows. Call after the forms are created.
inline void SkipLayerRestore() {
    if (AppEventService)
        AppEventService->SetApplicationEventHandler(nullptr);
    FirstActivate = false;
}

// Processes events until cond holds or ms have passed; returns cond.
template <class F> bool WaitFor(F cond, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

// The pointer as a user moves it: entering, leaving and clicking a widget,
// delivered through the application like events from the window system.

inline void PointerEnter(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent e(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

inline void PointerLeave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

inline void PointerClick(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
