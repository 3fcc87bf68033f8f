/*
 * A GL widget that hands painting to a SceneRenderer and turns Qt input into the On… callbacks,
 * each given a shift state and position. Mouse, wheel, touch-screen and native gesture input reach
 * the same handlers. A pinch becomes a Zoom sequence of gfBegin, unflagged steps and gfEnd, each
 * carrying a distance. The renderer's GL objects are released when the context goes away or the
 * widget is destroyed.
 */
#include "platform/Viewport3D.h"

#include "platform/Layouts.h"
#include "platform/SceneRenderer.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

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
    // Scene changes only schedule a repaint; drawing happens in paintGL.
    Scene.OnChanged = [this] { update(); };
    // These let the renderer read textures back for bitmaps outside a frame.
    FRenderer->MakeCurrent = [this] { makeCurrent(); };
    FRenderer->DoneCurrent = [this] { doneCurrent(); };
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

TViewport3D::~TViewport3D() {
    // Cleared so that later scene changes no longer call update on this widget.
    Scene.OnChanged = nullptr;
    if (context()) {
        // Disconnected first: the context can still signal after this body, once the renderer is
        // gone, and ReleaseGL would then reach it.
        disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
        ReleaseGL();
    }
}

void TViewport3D::ReleaseGL() {
    // The renderer deletes GL objects, which needs this widget's context to be current.
    makeCurrent();
    FRenderer->Release();
    doneCurrent();
}

void TViewport3D::WatchTexture(TBitmap& bitmap) {
    // Replaces any OnChanged the bitmap had, so only this viewport is told of its changes.
    bitmap.OnChanged = [this] { update(); };
}

void TViewport3D::initializeGL() {
    // Moving the widget into another window, or a new native window, replaces
    // the context: its objects go with the old one, and this runs again for
    // the new one, which the next paint fills anew.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TViewport3D::ReleaseGL,
            Qt::DirectConnection);
    FRenderer->Initialize();
}

void TViewport3D::paintGL() {
    // Counted before the camera check, so frames that draw nothing still count.
    ++FFramesDrawn;
    if (!Camera)
        return;
    // The renderer wants device pixels: a 400 × 300 widget at ratio 1.5 gives 600 × 450.
    const QSize device(int(width() * devicePixelRatioF()), int(height() * devicePixelRatioF()));
    // When SceneReady is set and returns false, only the background shows, but the scene's
    // textures are still brought up to date.
    FRenderer->Render(Scene, *Camera, Color, device, !SceneReady || SceneReady());
}

// Left empty because Render takes the size anew on every frame.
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
        // Any other button, including none, is reported as left.
        return TMouseButton::mbLeft;
    }
}

// Touch-screen input arrives as touch events and is turned into drags and
// pinches below; a mouse event the system made from a touch would drag twice.
static bool FromTouchScreen(const QMouseEvent* e) {
    return e->pointingDevice() &&
           e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
}

void TViewport3D::mousePressEvent(QMouseEvent* e) {
    if (FromTouchScreen(e))
        return;
    if (OnMouseDown)
        OnMouseDown(ButtonOf(e->button()), ShiftStateOf(e->buttons(), e->modifiers()),
                    float(e->position().x()), float(e->position().y()));
}

void TViewport3D::mouseMoveEvent(QMouseEvent* e) {
    if (FromTouchScreen(e))
        return;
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

bool TViewport3D::Zoom(unsigned flags, int distance) {
    bool handled = false;
    if (OnGesture)
        OnGesture(TGestureEventInfo{igiZoom, flags, distance}, handled);
    return handled;
}

static int DistanceBetween(const QPointF& a, const QPointF& b) {
    const QPointF d = a - b;
    return int(std::lround(std::hypot(d.x(), d.y())));
}

void TViewport3D::TouchEvent(QTouchEvent* e) {
    // Accepted whatever the handlers do: a touch sequence whose begin is
    // ignored sends no updates, and the second finger would never be seen.
    e->accept();
    // Only points still down count; a released finger no longer steers a drag or pinch.
    std::vector<const QEventPoint*> held;
    for (const QEventPoint& p : e->points())
        if (p.state() != QEventPoint::Released)
            held.push_back(&p);

    switch (FTouchMode) {
    case TTouchMode::None:
    case TTouchMode::Drag:
        // A second finger ends a drag or never lets one start: the first two held points become
        // the pinch.
        if (held.size() >= 2) {
            for (int i = 0; i < 2; ++i) {
                FPinchIds[i] = held[i]->id();
                FPinchPos[i] = held[i]->position();
            }
            FPinchDistance = DistanceBetween(FPinchPos[0], FPinchPos[1]);
            FTouchMode = TTouchMode::Pinch;
            Zoom(gfBegin, FPinchDistance);
        } else if (held.size() == 1) {
            const QPointF pos = held[0]->position();
            // A one-finger touch is reported as a left-button press or move, marked with ssTouch.
            const TShiftState shift = ssLeft | ssTouch | ShiftStateOf(Qt::NoButton, e->modifiers());
            if (FTouchMode == TTouchMode::None) {
                FTouchMode = TTouchMode::Drag;
                if (OnMouseDown)
                    OnMouseDown(TMouseButton::mbLeft, shift, float(pos.x()), float(pos.y()));
            } else if (OnMouseMove) {
                OnMouseMove(shift, float(pos.x()), float(pos.y()));
            }
        }
        break;
    case TTouchMode::Pinch: {
        // A point the event leaves out has not moved.
        bool lifted = e->type() == QEvent::TouchCancel;
        for (const QEventPoint& p : e->points())
            for (int i = 0; i < 2; ++i)
                if (p.id() == FPinchIds[i]) {
                    FPinchPos[i] = p.position();
                    lifted = lifted || p.state() == QEventPoint::Released;
                }
        const int distance = DistanceBetween(FPinchPos[0], FPinchPos[1]);
        if (lifted) {
            // Done ignores any remaining finger until the sequence ends, so it does not start a
            // drag.
            FTouchMode = TTouchMode::Done;
            Zoom(gfEnd, distance);
        } else if (distance != FPinchDistance) {
            // Moves that keep the distance would step by nothing.
            Zoom(0, distance);
        }
        // Kept even after gfEnd so the next step compares against the last distance reported.
        FPinchDistance = distance;
        break;
    }
    case TTouchMode::Done:
        break;
    }
    // Only the end of the whole touch sequence lets the next touch start a drag or pinch again.
    if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel)
        FTouchMode = TTouchMode::None;
}

void TViewport3D::NativeGestureEvent(QNativeGestureEvent* e) {
    // The scale is turned into a pixel-like distance, so native gestures share the touch pinch's
    // zoom handler; a scale of 1.1 gives a distance a tenth above the base distance.
    auto distance = [this] { return int(std::lround(NativeZoomBaseDistance * FNativeScale)); };
    bool handled = false;
    switch (e->gestureType()) {
    case Qt::BeginNativeGesture:
        FNativeZoomActive = true;
        FNativeScale = 1;
        handled = Zoom(gfBegin, distance());
        break;
    case Qt::ZoomNativeGesture:
        // A platform that sends no begin still gets one, so the first step
        // measures from the pinch's own start.
        if (!FNativeZoomActive) {
            FNativeZoomActive = true;
            FNativeScale = 1;
            Zoom(gfBegin, distance());
        }
        if (std::isfinite(e->value()))
            FNativeScale = std::clamp(FNativeScale + e->value(), 0.0, 1000.0);
        handled = Zoom(0, distance());
        break;
    case Qt::EndNativeGesture:
        if (FNativeZoomActive)
            handled = Zoom(gfEnd, distance());
        FNativeZoomActive = false;
        break;
    default:
        // Other gesture types are left for other handlers.
        e->ignore();
        return;
    }
    e->setAccepted(handled);
}

bool TViewport3D::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(e);
        // Touchpads pinch through native gestures; their raw touches are not ours.
        if (touch->device() && touch->device()->type() == QInputDevice::DeviceType::TouchScreen) {
            TouchEvent(touch);
            return true;
        }
        break;
    }
    case QEvent::NativeGesture:
        NativeGestureEvent(static_cast<QNativeGestureEvent*>(e));
        return true;
    default:
        break;
    }
    return QOpenGLWidget::event(e);
}
