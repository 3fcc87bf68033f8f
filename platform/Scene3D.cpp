#include "platform/Scene3D.h"

#include <cmath>

float NormalizeAngle(float a) {
    const double n = std::trunc(double(a) / 360.0);
    float r = float(double(a) - 360.0 * n);
    if (r < 0)
        r = float(double(r) + 360.0);
    // A tiny negative input can round up to exactly 360.
    return r >= 360.0f ? 0.0f : r;
}

void TPosition3D::SetX(float v) {
    SetPoint(QVector3D(v, FValue.y(), FValue.z()));
}
void TPosition3D::SetY(float v) {
    SetPoint(QVector3D(FValue.x(), v, FValue.z()));
}
void TPosition3D::SetZ(float v) {
    SetPoint(QVector3D(FValue.x(), FValue.y(), v));
}

// A write that leaves the value as it was schedules no repaint, so input that
// is held at a limit (a snapped zoom, a still pointer) draws nothing.
void TPosition3D::SetPoint(const QVector3D& p) {
    if (FValue.x() == p.x() && FValue.y() == p.y() && FValue.z() == p.z())
        return;
    FValue = p;
    FOwner->Changed();
}

static void SetAngle(float& angle, float v, TObject3D* owner) {
    const float a = NormalizeAngle(v);
    if (a == angle)
        return;
    angle = a;
    owner->Changed();
}

void TRotation3D::SetX(float v) {
    SetAngle(FX, v, FOwner);
}
void TRotation3D::SetY(float v) {
    SetAngle(FY, v, FOwner);
}
void TRotation3D::SetZ(float v) {
    SetAngle(FZ, v, FOwner);
}

TObject3D::TObject3D(TScene* scene, const QString& name, TObject3D* parent)
    : Name(name), FScene(scene), FParent(parent) {
    if (parent)
        parent->FChildren.push_back(this);
}

void TObject3D::SetVisible(bool v) {
    if (FVisible == v)
        return;
    FVisible = v;
    Changed();
}

void TObject3D::SetOpacity(float v) {
    FOpacity = v;
    Changed();
}

void TObject3D::SetSize(float width, float height, float depth) {
    FWidth = width;
    FHeight = height;
    FDepth = depth;
    Changed();
}

void TObject3D::Changed() {
    if (FScene)
        FScene->Changed();
}

QMatrix4x4 TObject3D::LocalMatrix() const {
    // Row vectors: v * Rx * Ry * Rz * T; as column vectors the order reverses.
    QMatrix4x4 m;
    m.translate(Position.Point());
    m.rotate(RotationAngle.Z(), 0, 0, 1);
    m.rotate(RotationAngle.Y(), 0, 1, 0);
    m.rotate(RotationAngle.X(), 1, 0, 0);
    return m;
}

QMatrix4x4 TObject3D::AbsoluteMatrix() const {
    return FParent ? FParent->AbsoluteMatrix() * LocalMatrix() : LocalMatrix();
}

QVector3D TLight::Direction() const {
    // The beam leaves along the light's +Z axis; a positive X angle leans it
    // down the screen, so it comes from above (north) as the tilt rises.
    QMatrix4x4 m;
    m.rotate(RotationAngle.Z(), 0, 0, 1);
    m.rotate(RotationAngle.Y(), 0, 1, 0);
    m.rotate(-RotationAngle.X(), 1, 0, 0);
    QMatrix4x4 parent = Parent() ? Parent()->AbsoluteMatrix() : QMatrix4x4();
    return (parent * m).mapVector(QVector3D(0, 0, 1)).normalized();
}

TObject3D* TScene::Find(const QString& name) const {
    for (const auto& o : FObjects)
        if (o->Name == name)
            return o.get();
    return nullptr;
}
