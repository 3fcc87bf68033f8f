// Turning the globe by dragging and zooming it with the wheel and the pinch,
// driven through real input events sent to the viewport.
#include "tests/AppFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <vector>

namespace {

class Navigation : public AppFixture {
protected:
    // Runs before every test in this suite: the fixture's own setup, then the forms, then the
    // shown window. The window is shown at 640 by 480, which the design makes wide enough for the
    // panel mode, so the viewport keeps a fixed size that the pixel offsets below rely on.
    void SetUp() override {
        AppFixture::SetUp();
        CreateForms();
        // No layer restored: the globe unturned and unlit by the sun, moved by the tests alone.
        FirstActivate = false;
        ShowMainForm(640, 480);
    }

    static TViewport3D* Viewport() { return MainForm->Viewport3D1; }
    // Centre of the viewport in its own coordinates. Halving with 2.0 keeps the half pixel for odd
    // sizes instead of truncating it.
    static QPointF Centre() {
        return QPointF(Viewport()->width() / 2.0, Viewport()->height() / 2.0);
    }

    // Sets the rig as a row starts: angles in degrees, the camera on its axis.
    static void PlaceCamera(float pitch, float yaw, float z) {
        MainForm->CameraX->RotationAngle.SetX(pitch);
        MainForm->CameraY->RotationAngle.SetY(yaw);
        MainForm->Camera1->Position.SetPoint(QVector3D(0, 0, z));
    }

    // Sends a press straight to the viewport. The button is also passed as the held buttons, as a
    // real press reports it.
    static void Press(Qt::MouseButton button, QPointF at) {
        QMouseEvent e(QEvent::MouseButtonPress, at, Viewport()->mapToGlobal(at), button, button,
                      Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &e);
    }
    // A move names no changing button and carries only the held set. Passing Qt::NoButton as held
    // gives a hover.
    static void Move(Qt::MouseButtons held, QPointF to) {
        QMouseEvent e(QEvent::MouseMove, to, Viewport()->mapToGlobal(to), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &e);
    }
    // Returns whether anything accepted the event.
    static bool Wheel(int delta) {
        const QPointF at = Centre();
        QWheelEvent e(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &e);
        return e.isAccepted();
    }
    // Two-finger touchpad gesture at the centre. value is the scale delta for a zoom and the angle
    // for a rotation, as Qt defines them.
    static bool NativeGesture(Qt::NativeGestureType type, double value) {
        const QPointF at = Centre();
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              Viewport()->mapToGlobal(at), value, QPointF());
        QApplication::sendEvent(Viewport(), &e);
        return e.isAccepted();
    }

    // Frames painted after an input, once the repaint it asked for is done.
    static int FramesAfter(const std::function<void()>& input) {
        Pump(30);
        const int before = Viewport()->FramesDrawn();
        input();
        QElapsedTimer t;
        t.start();
        while (Viewport()->FramesDrawn() == before && t.elapsed() < 300)
            Pump(10);
        Pump(60);
        return Viewport()->FramesDrawn() - before;
    }
};

// The rows expect 0.3 degrees per pixel: down lowers the pitch, right raises the yaw, and results
// wrap into 0 to 360. A pitch that lands between 60 and 90 is put back to 60, and one between 270
// and 300 to 300. For example, 50 + 110 × 0.3 = 83 becomes 60, 301 − 10 × 0.3 = 298 becomes 300,
// and 55 + 120 × 0.3 = 91 stays.
TEST_F(Navigation, DragTurnsTheRigAndKeepsThePitchOutOfTheBands) {
    struct Row {
        const char* name;
        float pitch, yaw;
        QPointF move; // from the pressed point
        Qt::MouseButton button;
        float pitchAfter, yawAfter;
    };
    const Row rows[] = {
        {"pitch 0, 10 px down", 0, 0, {0, 10}, Qt::LeftButton, 357, 0},
        {"pitch 50, 110 px up: into the band", 50, 0, {0, -110}, Qt::LeftButton, 60, 0},
        {"pitch 55, 120 px up: past the band", 55, 0, {0, -120}, Qt::LeftButton, 91, 0},
        {"pitch 301, 10 px down: into the band", 301, 0, {0, 10}, Qt::LeftButton, 300, 0},
        {"pitch 60 stays at the edge", 60, 0, {0, 0}, Qt::LeftButton, 60, 0},
        {"pitch 357, 10 px up: wraps to 0", 357, 0, {0, -10}, Qt::LeftButton, 0, 0},
        {"yaw 10 px right", 0, 0, {10, 0}, Qt::LeftButton, 0, 3},
        {"yaw from 5, 20 px left: wraps", 5, 5, {-20, 0}, Qt::LeftButton, 5, 359},
        {"right button turns nothing", 20, 30, {40, -40}, Qt::RightButton, 20, 30},
        {"no button turns nothing", 20, 30, {40, -40}, Qt::NoButton, 20, 30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row starts from its own angles, so rows do not depend on the ones before them.
        PlaceCamera(r.pitch, r.yaw, -22.5f);
        const QPointF from = Centre();
        const QPointF to = from + r.move;
        // The no-button row still presses with the left button and then moves with nothing held.
        // That checks a hover after a press turns nothing and leaves the recorded point alone.
        Press(r.button == Qt::NoButton ? Qt::LeftButton : r.button, from);
        Move(r.button, to);
        EXPECT_FLOAT_EQ(MainForm->CameraX->RotationAngle.X(), r.pitchAfter);
        EXPECT_FLOAT_EQ(MainForm->CameraY->RotationAngle.Y(), r.yawAfter);
        // Only a left drag moves the recorded point along to the pointer. Otherwise it keeps the
        // pressed point.
        const QPointF down = r.button == Qt::LeftButton ? to : from;
        EXPECT_FLOAT_EQ(MainForm->Down().X, float(down.x()));
        EXPECT_FLOAT_EQ(MainForm->Down().Y, float(down.y()));
        // Only the rig turns: the camera stays where it was on its axis.
        EXPECT_EQ(MainForm->Camera1->Position.Point(), QVector3D(0, 0, -22.5f));
    }
}

// The camera is placed once. Presses never turn it, so 10 and 20 must hold across all three rows.
TEST_F(Navigation, PressWithAnyButtonRecordsThePointAndTurnsNothing) {
    struct Row {
        const char* name;
        Qt::MouseButton button;
        QPointF at;
    };
    const Row rows[] = {
        {"left", Qt::LeftButton, {12.5, 40}},
        {"right", Qt::RightButton, {200, 7}},
        {"middle", Qt::MiddleButton, {3, 150.25}},
    };
    PlaceCamera(10, 20, -22.5f);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Press(r.button, r.at);
        EXPECT_FLOAT_EQ(MainForm->Down().X, float(r.at.x()));
        EXPECT_FLOAT_EQ(MainForm->Down().Y, float(r.at.y()));
        EXPECT_FLOAT_EQ(MainForm->CameraX->RotationAngle.X(), 10);
        EXPECT_FLOAT_EQ(MainForm->CameraY->RotationAngle.Y(), 20);
    }
}

TEST_F(Navigation, WheelStepsBetweenTheSnapValues) {
    struct Row {
        const char* name;
        float z;
        int delta;
        float zAfter;
        bool written; // a write puts the camera back on its axis
    };
    const Row rows[] = {
        {"one notch in", -22.5f, 120, -21.3f, true},
        {"one notch out", -22.5f, -120, -23.7f, true},
        {"-10.5 in: past -10, snapped near", -10.5f, 120, -9.999f, true},
        {"-24 out: past -25, snapped far", -24, -120, -25.001f, true},
        {"-30 out: no step, snapped far", -30, -120, -25.001f, true},
        {"-30 in: step, still snapped far", -30, 120, -25.001f, true},
        {"-5 out: step, snapped near", -5, -120, -9.999f, true},
        {"at the near snap, in again", -9.999f, 120, -9.999f, true},
        {"delta 0 inside the range", -22.5f, 0, -22.5f, false},
        {"small touchpad delta", -22.5f, 15, -22.35f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // X and Y start off the axis, so a written position shows up as 0, 0. The delta 0 row
        // proves that no write happens.
        MainForm->Camera1->Position.SetPoint(QVector3D(1.5f, -2, r.z));
        EXPECT_FALSE(Wheel(r.delta)) << "the wheel is never marked handled";
        EXPECT_EQ(MainForm->Camera1->Position.Z(), r.zAfter);
        EXPECT_EQ(MainForm->Camera1->Position.X(), r.written ? 0 : 1.5f);
        EXPECT_EQ(MainForm->Camera1->Position.Y(), r.written ? 0 : -2);
    }
}

// The rows expect 0.1 along Z per unit of distance change, with the result held between -30 and
// -10. Begin and end only store the distance; other updates, inertia included, step by the change
// from the stored distance. For example, 100 then 120 then 110 gives +2 − 1, so -22.5 + 1 = -21.5.
TEST_F(Navigation, ZoomGestureStepsByTheDistanceChange) {
    struct Event {
        int id;
        unsigned flags;
        int distance;
    };
    struct Row {
        const char* name;
        std::vector<Event> events;
        float zAfter;
        int lastAfter;
    };
    // The first row needs the distance the window was created with.
    const Row rows[] = {
        {"first update with no begin measures from 0", {{igiZoom, 0, 30}}, -19.5f, 30},
        {"50 larger", {{igiZoom, gfBegin, 100}, {igiZoom, 0, 150}}, -17.5f, 150},
        {"100 smaller: held at -30", {{igiZoom, gfBegin, 200}, {igiZoom, 0, 100}}, -30, 100},
        {"far apart: held at -10", {{igiZoom, gfBegin, 0}, {igiZoom, 0, 300}}, -10, 300},
        {"two steps", {{igiZoom, gfBegin, 100}, {igiZoom, 0, 120}, {igiZoom, 0, 110}}, -21.5f, 110},
        {"begin only records", {{igiZoom, gfBegin, 77}}, -22.5f, 77},
        {"end only records", {{igiZoom, gfBegin, 10}, {igiZoom, gfEnd, 300}}, -22.5f, 300},
        {"begin and end at once only record", {{igiZoom, gfBegin | gfEnd, 5}}, -22.5f, 5},
        {"inertia steps", {{igiZoom, gfBegin, 100}, {igiZoom, gfInertia, 90}}, -23.5f, 90},
        {"other gestures ignored", {{igiZoom, gfBegin, 40}, {igiZoom + 1, 0, 500}}, -22.5f, 40},
    };
    // LastDistance carries over between rows and is never reset here. The first row therefore
    // measures 30 − 0 and must stay first.
    ASSERT_EQ(MainForm->LastDistance(), 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Only the camera is reset per row. The stored distance from the row before still counts
        // until the row's own begin replaces it.
        MainForm->Camera1->Position.SetPoint(QVector3D(0, 0, -22.5f));
        for (const Event& e : r.events) {
            bool handled = false;
            MainForm->Viewport3D1Gesture(Viewport(), TGestureEventInfo{e.id, e.flags, e.distance},
                                         handled);
            EXPECT_FALSE(handled);
        }
        EXPECT_EQ(MainForm->Camera1->Position.Z(), r.zAfter);
        EXPECT_EQ(MainForm->LastDistance(), r.lastAfter);
    }
}

// Two fingers on a touch screen pinch by their distance in logical pixels;
// one finger drags like the left button.
TEST_F(Navigation, TouchScreenPinchesWithTwoFingersAndDragsWithOne) {
    // Registers a touch screen device with Qt for the sequences below.
    QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    struct Step {
        // Each step holds one touch event with an action per finger. Finger indices 0 and 1 are
        // the touch point ids.
        enum Kind { Press, Move, Release, Still } kind[2];
        QPoint at[2]; // relative to the centre
    };
    using S = Step;
    struct Row {
        const char* name;
        std::vector<Step> steps;
        float zAfter, yawAfter;
    };
    const Row rows[] = {
        {"spread 50",
         {{{S::Press, S::Press}, {{-50, 0}, {50, 0}}},
          {{S::Still, S::Move}, {{-50, 0}, {100, 0}}},
          {{S::Release, S::Release}, {{-50, 0}, {100, 0}}}},
         -17.5f,
         0},
        {"second finger later, closer by 100",
         {{{S::Press, S::Still}, {{-100, 0}, {}}},
          {{S::Still, S::Press}, {{-100, 0}, {100, 0}}},
          {{S::Move, S::Still}, {{0, 0}, {100, 0}}},
          {{S::Release, S::Release}, {{0, 0}, {100, 0}}}},
         -30,
         0},
        {"one finger drags 10 px right",
         {{{S::Press, S::Still}, {{0, 0}, {}}},
          {{S::Move, S::Still}, {{10, 0}, {}}},
          {{S::Release, S::Still}, {{10, 0}, {}}}},
         -22.5f,
         3},
        {"drag, then pinch, then the last finger does nothing",
         {{{S::Press, S::Still}, {{0, 0}, {}}},
          {{S::Move, S::Still}, {{10, 0}, {}}},
          {{S::Still, S::Press}, {{10, 0}, {110, 0}}},
          {{S::Still, S::Move}, {{10, 0}, {160, 0}}},
          {{S::Still, S::Release}, {{10, 0}, {160, 0}}},
          {{S::Move, S::Still}, {{80, 40}, {}}},
          {{S::Release, S::Still}, {{80, 40}, {}}}},
         -17.5f,
         3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PlaceCamera(0, 0, -22.5f);
        // Touches go to the top-level window, which finds the viewport under them.
        QWindow* window = MainForm->windowHandle();
        // The centre is mapped into window coordinates because the events go to the window, not to
        // the viewport.
        const QPoint c = Viewport()->mapTo(MainForm, Centre().toPoint());
        // A finger that is down and not moved by a step stays where it was.
        bool down[2] = {false, false};
        QPoint held[2];
        for (const Step& s : r.steps) {
            // Each step builds one sequence. It is sent when it goes out of scope at the end of
            // the loop body, so both fingers of a step arrive in the same event.
            auto seq = QTest::touchEvent(window, screen);
            for (int i = 0; i < 2; ++i) {
                const QPoint at = c + s.at[i];
                switch (s.kind[i]) {
                case S::Press:
                    seq.press(i, at, window);
                    down[i] = true;
                    held[i] = at;
                    break;
                case S::Move:
                    seq.move(i, at, window);
                    held[i] = at;
                    break;
                case S::Release:
                    seq.release(i, at, window);
                    down[i] = false;
                    break;
                case S::Still:
                    // A move in place: the test helper's stationary points
                    // carry no usable position.
                    if (down[i])
                        seq.move(i, held[i], window);
                    break;
                }
            }
        }
        // The pinch uses the same 0.1 per pixel as the gesture test. For example, fingers 100
        // apart spreading to 150 give +5, so -17.5, and 200 closing to 100 gives -32.5, held at
        // -30.
        EXPECT_EQ(MainForm->Camera1->Position.Z(), r.zAfter);
        EXPECT_FLOAT_EQ(MainForm->CameraY->RotationAngle.Y(), r.yawAfter);
        EXPECT_FLOAT_EQ(MainForm->CameraX->RotationAngle.X(), 0);
    }
}

// A touchpad pinch reports scale deltas; at scale 1 the fingers are 200 apart.
TEST_F(Navigation, TouchpadPinchAccumulatesScaleIntoADistance) {
    struct Event {
        Qt::NativeGestureType type;
        double value;
    };
    struct Row {
        const char* name;
        std::vector<Event> events;
        float zAfter;
    };
    const Row rows[] = {
        {"spread by a quarter",
         {{Qt::BeginNativeGesture, 0}, {Qt::ZoomNativeGesture, 0.25}, {Qt::EndNativeGesture, 0}},
         -17.5f},
        {"two steps add up",
         {{Qt::BeginNativeGesture, 0},
          {Qt::ZoomNativeGesture, 0.1},
          {Qt::ZoomNativeGesture, 0.15},
          {Qt::EndNativeGesture, 0}},
         -17.5f},
        {"pinch in by half: held at -30",
         {{Qt::BeginNativeGesture, 0}, {Qt::ZoomNativeGesture, -0.5}, {Qt::EndNativeGesture, 0}},
         -30},
        {"a zoom with no begin starts at scale 1", {{Qt::ZoomNativeGesture, 0.25}}, -17.5f},
        {"rotation ignored",
         {{Qt::BeginNativeGesture, 0}, {Qt::RotateNativeGesture, 40}, {Qt::EndNativeGesture, 0}},
         -22.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MainForm->Camera1->Position.SetPoint(QVector3D(0, 0, -22.5f));
        for (const Event& e : r.events)
            EXPECT_FALSE(NativeGesture(e.type, e.value)) << "the gesture is never marked handled";
        EXPECT_EQ(MainForm->Camera1->Position.Z(), r.zAfter);
        // Ends any gesture a row left open, such as the row with no begin. The next row then
        // starts again from scale 1.
        NativeGesture(Qt::EndNativeGesture, 0);
    }
}

TEST_F(Navigation, RedrawsOncePerInputThatMovesTheCamera) {
    PlaceCamera(0, 0, -22.5f);
    const QPointF c = Centre();
    Press(Qt::LeftButton, c);
    struct Row {
        const char* name;
        std::function<void()> input;
        int frames;
    };
    const Row rows[] = {
        {"drag", [&] { Move(Qt::LeftButton, c + QPointF(5, 5)); }, 1},
        {"three moves before a frame",
         [&] {
             for (int i = 1; i <= 3; ++i)
                 Move(Qt::LeftButton, c + QPointF(5 + i, 5));
         },
         1},
        {"hover", [&] { Move(Qt::NoButton, c); }, 0},
        {"drag that stays put", [&] { Move(Qt::LeftButton, c + QPointF(8, 5)); }, 0},
        {"wheel step", [] { Wheel(120); }, 1},
        {"wheel delta 0", [] { Wheel(0); }, 0},
        {"wheel onto the near snap", [] { Wheel(1300); }, 1},
        {"wheel at the near snap", [] { Wheel(120); }, 0},
        {"pinch begin", [] { NativeGesture(Qt::BeginNativeGesture, 0); }, 0},
        {"pinch step", [] { NativeGesture(Qt::ZoomNativeGesture, -0.1); }, 1},
        {"pinch end", [] { NativeGesture(Qt::EndNativeGesture, 0); }, 0},
        {"press", [&] { Press(Qt::LeftButton, c); }, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FramesAfter(r.input), r.frames);
    }
}

// The red mark sits on the equator at 90 E, the point that faces the camera
// before any turn; its centre on screen shows which way the surface went.
QImage MarkedEarth(const QImage& earth) {
    QImage img = earth.convertToFormat(QImage::Format_RGBA8888);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    // 360 / 72 = 5 degrees of longitude. On a 2048-wide texture that is about 28.4 px.
    const double r = img.width() / 72.0; // 5 degrees
    p.drawEllipse(QPointF(img.width() * 0.75, img.height() * 0.5), r, r);
    return img;
}

// Averages the positions of strongly red pixels inside area, bounds included. It returns (-1, -1)
// when none are found, so the caller's check on x catches a mark that is out of sight.
QPointF RedCentre(const QImage& shot, const QRect& area) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor px = shot.pixelColor(x, y);
            // A red channel over 80 and more than three times green and blue keeps land and sea
            // colours out of the count.
            if (px.red() > 80 && px.red() > 3 * px.green() && px.red() > 3 * px.blue()) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

// Each drag of 60 px is 18 degrees at 0.3 per pixel. The mark must move at least 15 px in the
// dragged direction and less than 4 px across it.
TEST_F(Navigation, DraggedSurfaceFollowsThePointer) {
    // The Earth alone, as a layer shows it; frames draw the scene once a layer is shown.
    MainForm->ClimateSphere->SetVisible(false);
    MainForm->NightSphere->SetVisible(false);
    FirstActivate = false;
    // Replaces the Earth texture with the marked copy. Later grabs of the scene draw the globe
    // with the mark on it.
    MainForm->EarthMaterialSource.Texture.Assign(
        MarkedEarth(MainForm->EarthMaterialSource.Texture.Image()));
    // Only the globe: the legends over the viewport have red in them.
    const QPoint centre = Viewport()->mapTo(MainForm, Centre().toPoint());
    // 261 = 2 × 130 + 1, so the square is centred on the viewport centre pixel. It also keeps the
    // red in the legends out of the count.
    const QRect area(centre - QPoint(130, 130), QSize(261, 261));
    struct Row {
        const char* name;
        QPointF drag;
        int dirX, dirY; // where the mark must go on screen
    };
    const Row rows[] = {
        {"right", {60, 0}, 1, 0},
        {"left", {-60, 0}, -1, 0},
        {"up", {0, -60}, 0, -1},
        {"down", {0, 60}, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Resetting the rig each row puts the mark back in front of the camera before the next
        // drag.
        PlaceCamera(0, 0, -22.5f);
        const QPointF before = RedCentre(Grab(), area);
        ASSERT_GE(before.x(), 0) << "the mark faces the camera";
        EXPECT_NEAR(before.x(), centre.x(), 6);
        EXPECT_NEAR(before.y(), centre.y(), 6);
        const QPointF c = Centre();
        Press(Qt::LeftButton, c);
        Move(Qt::LeftButton, c + r.drag);
        const QImage shot = Grab();
        // Only the rightward drag is saved as a screenshot.
        if (r.dirX > 0)
            shot.save(ShotPath(QStringLiteral("orbiview-drag-right.png")));
        const QPointF after = RedCentre(shot, area);
        ASSERT_GE(after.x(), 0) << "the mark stays on the near side";
        // An 18 degree turn moves the mark by about a third of the radius.
        const QPointF moved = after - before;
        EXPECT_GT(moved.x() * r.dirX + moved.y() * r.dirY, 15);
        EXPECT_LT(std::abs(r.dirX ? moved.y() : moved.x()), 4);
    }
}

} // namespace
