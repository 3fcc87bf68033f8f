#pragma once
// Draws a TScene with GL. Only called with the viewport's context current;
// holds every GL resource of the viewport.
#include "platform/MipChain.h"
#include "platform/Scene3D.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <map>
#include <memory>

class SceneRenderer : protected QOpenGLFunctions {
public:
    SceneRenderer();
    ~SceneRenderer();
    void Initialize();
    // size in device pixels; aspect from logical size.
    void Render(const TScene& scene, const TCamera& camera, const QColor& background,
                const QSize& size);
    void Release();
    // The texture of a bitmap, created or brought up to date first: only the
    // areas changed since the last call are uploaded.
    GLuint TextureFor(TBitmap& bitmap);

private:
    struct Mesh {
        GLuint Vbo = 0, Ibo = 0;
        GLsizei Count = 0;
    };
    struct Texture {
        GLuint Id = 0;
        int Width = 0, Height = 0;
        TMipChain Mips;
        // Set once the texture is updated in part: its levels are kept from then on.
        bool KeepsLevels = false;
    };
    const Mesh& MeshFor(int axes, int height);
    void DrawSphere(const TSphere& sphere, const QMatrix4x4& viewProj, const QVector3D& eye,
                    const QVector3D& lightDir);

    using TexStorage2D = void(QOPENGLF_APIENTRYP)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
    // Null where the context cannot allocate a texture's levels in one call.
    TexStorage2D FTexStorage2D = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> FProgram;
    std::map<std::pair<int, int>, Mesh> FMeshes;
    std::map<const TBitmap*, Texture> FTextures;
    GLuint FEmptyTexture = 0;
};
