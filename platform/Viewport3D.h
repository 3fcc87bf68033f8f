#pragma once
// The 3D viewport: a GL widget that draws a TScene through one camera on
// demand (a change of the scene or of the widget schedules one repaint) and
// hands mouse, wheel and zoom-gesture input to handlers in the framework's terms.
#include "platform/Scene3D.h"

#include <QOpenGLWidget>
#include <QPointF>
#include <functional>
#include <memory>

enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssTouch = 1u << 6,
};
using TShiftState = unsigned;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Interactive gesture ids and flags as the original framework numbered them.
constexpr int igiZoom = 259;
enum TInteractiveGestureFlag : unsigned { gfBegin = 1u << 0, gfInertia = 1u << 1, gfEnd = 1u << 2 };

// A point in single precision, as pointer positions are kept.
struct TPointF {
    float X = 0;
    float Y = 0;
};

struct TGestureEventInfo {
    int GestureID = 0;
    unsigned Flags = 0;
    int Distance = 0;
};

class SceneRenderer;
class QTouchEvent;
class QNativeGestureEvent;

class TViewport3D : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TViewport3D(QWidget* parent = nullptr, const QString& name = QString());
    ~TViewport3D() override;

    TScene Scene;
    TCamera* Camera = nullptr;
    QColor Color = Qt::black;

    // Makes a texture's changes schedule a repaint.
    void WatchTexture(TBitmap& bitmap);
    // Asked before each frame: while it answers false, the frame shows the
    // background alone, so a scene still being arranged is never seen. Its
    // textures are uploaded all the same, as drawing it would upload them.
    std::function<bool()> SceneReady;

    std::function<void(TMouseButton, TShiftState, float, float)> OnMouseDown;
    std::function<void(TShiftState, float, float)> OnMouseMove;
    std::function<void(TShiftState, int, bool&)> OnMouseWheel;
    std::function<void(const TGestureEventInfo&, bool&)> OnGesture;

    // Frames painted since creation; a still scene paints none.
    int FramesDrawn() const { return FFramesDrawn; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Lets go of the renderer's GL objects while the context still exists.
    void ReleaseGL();
    void TouchEvent(QTouchEvent* e);
    void NativeGestureEvent(QNativeGestureEvent* e);
    bool Zoom(unsigned flags, int distance);

    std::unique_ptr<SceneRenderer> FRenderer;
    int FFramesDrawn = 0;

    // A touch sequence drags with one finger until a second one goes down,
    // then pinches with those two until one lifts; the rest of the sequence
    // does nothing.
    enum class TTouchMode { None, Drag, Pinch, Done };
    TTouchMode FTouchMode = TTouchMode::None;
    int FPinchIds[2] = {-1, -1};
    QPointF FPinchPos[2];
    int FPinchDistance = 0;
    // A touchpad pinch reports scale deltas; their sum since the gesture began
    // gives the finger distance on the touch scale.
    bool FNativeZoomActive = false;
    double FNativeScale = 1;
};

// The finger distance a touchpad pinch reports at scale 1, in logical pixels.
constexpr double NativeZoomBaseDistance = 200;

TShiftState ShiftStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
