#pragma once
// Plain scene data for the 3D viewport: objects, materials and the rules the
// original 3D framework applied to them (angles normalised into [0, 360)).
// Axes: X to the right, Y down the screen, Z away from the viewer.
// Rotations compose as row vectors: world = local * parent.
#include "platform/Bitmap.h"

#include <QColor>
#include <QMatrix4x4>
#include <QString>
#include <QVector3D>
#include <functional>
#include <memory>
#include <vector>

// a - 360 * trunc(a / 360), plus 360 when the result is negative.
float NormalizeAngle(float a);

class TScene;
class TObject3D;

// The position of an object; every write notifies the scene.
class TPosition3D {
public:
    explicit TPosition3D(TObject3D* owner) : FOwner(owner) {}
    float X() const { return FValue.x(); }
    float Y() const { return FValue.y(); }
    float Z() const { return FValue.z(); }
    void SetX(float v);
    void SetY(float v);
    void SetZ(float v);
    void SetPoint(const QVector3D& p);
    QVector3D Point() const { return FValue; }

private:
    TObject3D* FOwner;
    QVector3D FValue;
};

// Rotation angles in degrees, each normalised into [0, 360) when written.
class TRotation3D {
public:
    explicit TRotation3D(TObject3D* owner) : FOwner(owner) {}
    float X() const { return FX; }
    float Y() const { return FY; }
    float Z() const { return FZ; }
    void SetX(float v);
    void SetY(float v);
    void SetZ(float v);

private:
    TObject3D* FOwner;
    float FX = 0, FY = 0, FZ = 0;
};

class TObject3D {
public:
    TObject3D(TScene* scene, const QString& name, TObject3D* parent);
    virtual ~TObject3D() = default;
    TObject3D(const TObject3D&) = delete;
    TObject3D& operator=(const TObject3D&) = delete;

    QString Name;
    TPosition3D Position{this};
    TRotation3D RotationAngle{this};

    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    float Opacity() const { return FOpacity; }
    void SetOpacity(float v);
    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    float Depth() const { return FDepth; }
    void SetSize(float width, float height, float depth);

    TObject3D* Parent() const { return FParent; }
    const std::vector<TObject3D*>& Children() const { return FChildren; }

    // Rotation (X, then Y, then Z) followed by translation, in row-vector order,
    // returned as a column-vector matrix for use with Qt and GL.
    QMatrix4x4 LocalMatrix() const;
    QMatrix4x4 AbsoluteMatrix() const;

    void Changed();

private:
    TScene* FScene;
    TObject3D* FParent;
    std::vector<TObject3D*> FChildren;
    bool FVisible = true;
    float FOpacity = 1;
    float FWidth = 1, FHeight = 1, FDepth = 1;
};

class TDummy : public TObject3D {
public:
    using TObject3D::TObject3D;
};

class TCamera : public TObject3D {
public:
    using TObject3D::TObject3D;
    float AngleOfView = 45;
};

enum class TLightType { Directional, Point, Spot };

class TLight : public TObject3D {
public:
    using TObject3D::TObject3D;
    TLightType LightType = TLightType::Directional;
    QColor Color = Qt::white;
    // The direction the light travels in world space.
    QVector3D Direction() const;
};

class TMaterialSource {
public:
    virtual ~TMaterialSource() = default;
    QString Name;
    TBitmap Texture;
};

// A lit material; colours as the original framework's ARGB values.
class TLightMaterialSource : public TMaterialSource {
public:
    QColor Diffuse = Qt::white;
    QColor Ambient = QColor(0x20, 0x20, 0x20);
    QColor Emissive = Qt::black;
    QColor Specular = QColor(0x60, 0x60, 0x60);
    int Shininess = 30;
};

// Texture drawn unlit.
class TTextureMaterialSource : public TMaterialSource {};

class TSphere : public TObject3D {
public:
    using TObject3D::TObject3D;
    int SubdivisionsAxes = 16;
    int SubdivisionsHeight = 12;
    TMaterialSource* MaterialSource = nullptr;
    bool HitTest = true;
};

// Owns the objects of one viewport and tells the view when anything changed.
class TScene {
public:
    template <class T> T* Add(const QString& name, TObject3D* parent = nullptr) {
        auto obj = std::make_unique<T>(this, name, parent);
        T* raw = obj.get();
        FObjects.push_back(std::move(obj));
        return raw;
    }
    const std::vector<std::unique_ptr<TObject3D>>& Objects() const { return FObjects; }
    TObject3D* Find(const QString& name) const;

    std::function<void()> OnChanged;
    void Changed() {
        if (OnChanged)
            OnChanged();
    }

private:
    std::vector<std::unique_ptr<TObject3D>> FObjects;
};
