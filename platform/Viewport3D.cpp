#include "platform/Viewport3D.h"

#include "platform/Layouts.h"
#include "platform/SceneRenderer.h"

#include <QMouseEvent>
#include <QWheelEvent>

TShiftState ShiftStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    TShiftState s = 0;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

TViewport3D::TViewport3D(QWidget* parent, const QString& name)
    : QOpenGLWidget(parent), FRenderer(std::make_unique<SceneRenderer>()) {
    setObjectName(name);
    Scene.OnChanged = [this] { update(); };
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

TViewport3D::~TViewport3D() {
    Scene.OnChanged = nullptr;
    if (context()) {
        makeCurrent();
        FRenderer->Release();
        doneCurrent();
    }
}

void TViewport3D::WatchTexture(TBitmap& bitmap) {
    bitmap.OnChanged = [this] { update(); };
}

void TViewport3D::initializeGL() { FRenderer->Initialize(); }

void TViewport3D::paintGL() {
    ++FFramesDrawn;
    if (!Camera)
        return;
    const QSize device(int(width() * devicePixelRatioF()), int(height() * devicePixelRatioF()));
    FRenderer->Render(Scene, *Camera, Color, device);
}

void TViewport3D::resizeGL(int, int) {}

void TViewport3D::resizeEvent(QResizeEvent* e) {
    QOpenGLWidget::resizeEvent(e);
    ArrangeChildren(this);
}

static TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return TMouseButton::mbLeft;
    }
}

void TViewport3D::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown)
        OnMouseDown(ButtonOf(e->button()), ShiftStateOf(e->buttons(), e->modifiers()),
                    float(e->position().x()), float(e->position().y()));
}

void TViewport3D::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove)
        OnMouseMove(ShiftStateOf(e->buttons(), e->modifiers()), float(e->position().x()),
                    float(e->position().y()));
}

void TViewport3D::wheelEvent(QWheelEvent* e) {
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(ShiftStateOf(e->buttons(), e->modifiers()), e->angleDelta().y(), handled);
    e->setAccepted(handled);
}

bool TViewport3D::event(QEvent* e) { return QOpenGLWidget::event(e); }
