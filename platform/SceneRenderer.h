#pragma once
// Draws a TScene with GL. Only called with the viewport's context current;
// holds every GL resource of the viewport.
#include "platform/MipChain.h"
#include "platform/Scene3D.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <functional>
#include <map>
#include <memory>

class SceneRenderer : protected QOpenGLFunctions {
public:
    SceneRenderer();
    ~SceneRenderer();
    void Initialize();
    // size in device pixels; aspect from logical size. Without draw the frame
    // shows the background alone, but the textures the scene would draw are
    // brought up to date all the same.
    void Render(const TScene& scene, const TCamera& camera, const QColor& background,
                const QSize& size, bool draw = true);
    void Release();
    // The texture of a bitmap, created or brought up to date first: only the
    // areas changed since the last call are uploaded. A bitmap that lets a view
    // hold its pixels hands them over once uploaded whole, where GL can read a
    // texture back.
    GLuint TextureFor(TBitmap& bitmap);

    // Make the context current and release it again, for giving pixels back
    // to a bitmap outside a frame. Without them, bitmaps keep their pixels.
    std::function<void()> MakeCurrent, DoneCurrent;

private:
    struct Mesh {
        GLuint Vbo = 0, Ibo = 0;
        GLsizei Count = 0;
    };
    // Pixels a bitmap has handed over: GL holds them until the texture goes,
    // and then the copy read back from it.
    struct Held {
        SceneRenderer* Renderer = nullptr; // null once the texture is gone
        GLuint Id = 0;
        QSize Size;
        QImage Pixels;
    };
    struct Texture {
        GLuint Id = 0;
        int Width = 0, Height = 0;
        TMipChain Mips;
        // Set once the texture is updated in part: its levels are kept from then on.
        bool KeepsLevels = false;
        std::shared_ptr<Held> Holds;
    };
    QImage ReadBack(const Held& held);
    // Before a held texture is rewritten or deleted: a bitmap still waiting for
    // its pixels gets them read back first.
    void LetGo(Texture& tex);
    const Mesh& MeshFor(int axes, int height);
    void DrawSphere(const TSphere& sphere, const QMatrix4x4& viewProj, const QVector3D& eye,
                    const QVector3D& lightDir);

    using TexStorage2D = void(QOPENGLF_APIENTRYP)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
    // Null where the context cannot allocate a texture's levels in one call.
    TexStorage2D FTexStorage2D = nullptr;
    using GetTexImage = void(QOPENGLF_APIENTRYP)(GLenum, GLint, GLenum, GLenum, void*);
    // Null where GL cannot read a texture back (OpenGL ES).
    GetTexImage FGetTexImage = nullptr;
    QOpenGLContext* FContext = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> FProgram;
    std::map<std::pair<int, int>, Mesh> FMeshes;
    std::map<const TBitmap*, Texture> FTextures;
    GLuint FEmptyTexture = 0;
};
