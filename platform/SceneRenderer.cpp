/*
 * Draws the spheres of a TScene through one shader program, keeping GL buffers per sphere
 * subdivision and one texture per material bitmap. Initialize must run with the GL context current
 * before Render, and Release deletes everything while it is still current. Render walks the object
 * tree from its roots, orders the spheres, and calls DrawSphere, which gets its mesh from MeshFor
 * and its texture from TextureFor. TextureFor uploads only what a bitmap reports as changed, and
 * may let the bitmap drop its pixels; the shared Held record then lets the bitmap fetch them back
 * through ReadBack, or through LetGo's saved copy once the texture is gone.
 */
#include "platform/SceneRenderer.h"

#include "platform/SphereMesh.h"

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Passes world position, transformed normal and texture coordinate to the fragment stage; the
// attribute names match the locations 0 to 2 bound in Initialize.
const char* VertexShader = R"(
#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec2 aTexCoord;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vTexCoord;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormal * aNormal;
    vTexCoord = aTexCoord;
    gl_Position = uViewProj * world;
}
)";

// Lit materials scale the texture by emissive + ambient + diffuse * N·L, clamped to 1, and add a
// Blinn-Phong highlight weighted by texture alpha only on the lit side. Alpha example: uOpacity
// 0.5 with t.a 0.8 gives 0.4; uOpacity 1 gives 1 whatever t.a is.
const char* FragmentShader = R"(
#version 120
uniform sampler2D uTexture;
uniform bool uLit;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec3 uDiffuse;
uniform vec3 uAmbient;
uniform vec3 uEmissive;
uniform vec3 uSpecular;
uniform float uShininess;
uniform float uOpacity;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vTexCoord;
void main() {
    vec4 t = texture2D(uTexture, vTexCoord);
    vec3 color = t.rgb;
    if (uLit) {
        vec3 n = normalize(vNormal);
        vec3 l = -uLightDir;
        float diffuse = max(dot(n, l), 0.0);
        vec3 lightTerm = uEmissive + uAmbient + uDiffuse * diffuse;
        color = t.rgb * min(lightTerm, vec3(1.0));
        if (diffuse > 0.0) {
            vec3 v = normalize(uEye - vWorld);
            vec3 h = normalize(l + v);
            color += uSpecular * pow(max(dot(n, h), 0.0), uShininess) * t.a;
        }
    }
    // An opaque sphere covers what lies behind it, so it writes full alpha: the
    // frame is composited into the window, where alpha 0 would show the window.
    float alpha = uOpacity < 1.0 ? t.a * uOpacity : 1.0;
    gl_FragColor = vec4(min(color, vec3(1.0)), alpha);
}
)";

// Alpha is dropped: opacity reaches the shader only through uOpacity and the texture.
QVector3D Rgb(const QColor& c) {
    return QVector3D(float(c.redF()), float(c.greenF()), float(c.blueF()));
}

// The scale is applied after the absolute matrix, so the unit mesh is stretched along the sphere's
// own axes to Width, Height and Depth.
QMatrix4x4 ModelMatrix(const TSphere& sphere) {
    QMatrix4x4 model = sphere.AbsoluteMatrix();
    model.scale(sphere.Width(), sphere.Height(), sphere.Depth());
    return model;
}

// An opaque sphere that a later opaque one repeats exactly (mesh and placement)
// has each of its pixels overwritten, as equal depth passes; it is left out, and
// its texture is neither needed nor uploaded.
void DropCoveredSpheres(std::vector<const TSphere*>& opaque) {
    // Matrices are computed once here; the pairwise loop below compares them up to n²/2 times.
    std::vector<QMatrix4x4> models;
    for (const TSphere* s : opaque)
        models.push_back(ModelMatrix(*s));
    std::vector<const TSphere*> kept;
    for (size_t i = 0; i < opaque.size(); ++i) {
        bool covered = false;
        // Only a later sphere can cover an earlier one, because with GL_LEQUAL the one drawn last
        // wins at equal depth. For the list A, B, A2, where A2 repeats A, only A is dropped.
        for (size_t j = i + 1; j < opaque.size() && !covered; ++j)
            covered = opaque[j]->SubdivisionsAxes == opaque[i]->SubdivisionsAxes &&
                      opaque[j]->SubdivisionsHeight == opaque[i]->SubdivisionsHeight &&
                      models[j] == models[i];
        if (!covered)
            kept.push_back(opaque[i]);
    }
    opaque = std::move(kept);
}

void CollectSpheres(const TObject3D& o, std::vector<const TSphere*>& out) {
    // A hidden object hides its whole subtree, spheres included.
    if (!o.Visible())
        return;
    if (auto* s = dynamic_cast<const TSphere*>(&o))
        out.push_back(s);
    for (const TObject3D* c : o.Children())
        CollectSpheres(*c, out);
}
} // namespace

SceneRenderer::SceneRenderer() = default;
// Clears each Held's back-pointer so a bitmap's pending restore returns the saved Pixels instead
// of calling ReadBack on this object.
SceneRenderer::~SceneRenderer() {
    for (auto& [key, tex] : FTextures)
        if (tex.Holds)
            tex.Holds->Renderer = nullptr;
}

void SceneRenderer::Initialize() {
    // Needs a current context: context is dereferenced without a check.
    initializeOpenGLFunctions();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    const QSurfaceFormat format = context->format();
    // Immutable storage comes with OpenGL ES 3, desktop GL 4.2, or the ARB extension.
    const bool storage = context->isOpenGLES()
                             ? format.majorVersion() >= 3
                             : format.version() >= qMakePair(4, 2) ||
                                   context->hasExtension("GL_ARB_texture_storage");
    FTexStorage2D = storage
                        ? reinterpret_cast<TexStorage2D>(context->getProcAddress("glTexStorage2D"))
                        : nullptr;
    // glGetTexImage is not looked up on OpenGL ES; without it no bitmap is ever allowed to drop
    // its pixels (see TextureFor).
    FGetTexImage = context->isOpenGLES()
                       ? nullptr
                       : reinterpret_cast<GetTexImage>(context->getProcAddress("glGetTexImage"));
    // ReadBack compares against this to decide whether it must switch contexts.
    FContext = context;
    FProgram = std::make_unique<QOpenGLShaderProgram>();
    FProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader);
    FProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentShader);
    // Bound before linking so the locations are 0, 1 and 2, the indices DrawSphere passes to
    // glVertexAttribPointer.
    FProgram->bindAttributeLocation("aPosition", 0);
    FProgram->bindAttributeLocation("aNormal", 1);
    FProgram->bindAttributeLocation("aTexCoord", 2);
    // A failed link throws nothing; Render then only clears the frame.
    FProgram->link();

    // A 1x1 transparent black texture for empty bitmaps and spheres without a material: an opaque
    // sphere drawn with it shows black, since only its rgb is used and alpha comes from uOpacity.
    const quint32 clear = 0;
    glGenTextures(1, &FEmptyTexture);
    glBindTexture(GL_TEXTURE_2D, FEmptyTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &clear);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// LetGo runs before each texture is deleted so a bitmap still waiting for its pixels gets them
// read back first.
void SceneRenderer::Release() {
    for (auto& [key, mesh] : FMeshes) {
        glDeleteBuffers(1, &mesh.Vbo);
        glDeleteBuffers(1, &mesh.Ibo);
    }
    FMeshes.clear();
    for (auto& [key, tex] : FTextures) {
        LetGo(tex);
        glDeleteTextures(1, &tex.Id);
    }
    FTextures.clear();
    if (FEmptyTexture)
        glDeleteTextures(1, &FEmptyTexture);
    FEmptyTexture = 0;
    FProgram.reset();
}

// One vertex and index buffer pair per (axes, height), kept until Release; spheres of equal
// subdivision share it.
const SceneRenderer::Mesh& SceneRenderer::MeshFor(int axes, int height) {
    auto key = std::make_pair(axes, height);
    auto it = FMeshes.find(key);
    if (it != FMeshes.end())
        return it->second;
    const TSphereMesh data = MakeSphereMesh(axes, height);
    Mesh mesh;
    glGenBuffers(1, &mesh.Vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.Vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.Vertices.size() * sizeof(TSphereVertex)),
                 data.Vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.Ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.Indices.size() * sizeof(std::uint32_t)),
                 data.Indices.data(), GL_STATIC_DRAW);
    mesh.Count = GLsizei(data.Indices.size());
    return FMeshes.emplace(key, mesh).first->second;
}

namespace {
// Uploads area of image (RGBA8888, rows of any stride) to the bound texture's level.
void UploadArea(QOpenGLFunctions& gl, const QImage& image, int level, const QRect& area) {
    // Row length in pixels lets a sub-rectangle be read out of a strided image: a 1041-pixel row
    // of 4164 bytes gives 1041.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, int(image.bytesPerLine() / 4));
    gl.glTexSubImage2D(GL_TEXTURE_2D, level, area.left(), area.top(), area.width(), area.height(),
                       GL_RGBA, GL_UNSIGNED_BYTE,
                       image.constScanLine(area.top()) + area.left() * 4);
}
} // namespace

// Can run outside a frame, from a bitmap's restore, so it makes its own context current when
// another is, then puts back the previous context, surface and texture binding.
QImage SceneRenderer::ReadBack(const Held& held) {
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    const bool switched = previous != FContext;
    if (switched)
        MakeCurrent();
    QImage image(held.Size, TBitmap::PixelFormat);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, held.Id);
    // Rows of 4-byte pixels are already 4-byte aligned, so the read writes the QImage rows with no
    // padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    FGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (switched) {
        DoneCurrent();
        if (previous)
            previous->makeCurrent(previousSurface);
    }
    return image;
}

void SceneRenderer::LetGo(Texture& tex) {
    if (!tex.Holds)
        return;
    // Only the bitmap's restore shares it: it still waits for the pixels.
    if (tex.Holds.use_count() > 1 && tex.Holds->Renderer)
        tex.Holds->Pixels = ReadBack(*tex.Holds);
    // After this the restore returns Pixels and never reaches the renderer.
    tex.Holds->Renderer = nullptr;
    tex.Holds.reset();
}

// Returns the texture for bitmap, creating it on first use or on a size change and otherwise
// uploading only changed areas. TakeChanges consumes the bitmap's change record, so each change is
// uploaded once.
GLuint SceneRenderer::TextureFor(TBitmap& bitmap) {
    if (bitmap.IsEmpty())
        return FEmptyTexture;
    Texture& tex = FTextures[&bitmap];
    TBitmap::Changes changes = bitmap.TakeChanges();
    // Pixels a view holds are read only for an upload.
    const bool fresh =
        tex.Id == 0 || tex.Width != bitmap.Width() || tex.Height != bitmap.Height();
    if (!fresh && !changes.Full && changes.Rects.empty())
        return tex.Id;
    // The texture is about to change, so a bitmap that dropped its pixels must get them back
    // first.
    LetGo(tex);
    const QImage& img = bitmap.Image();
    if (fresh && tex.Id != 0 && FTexStorage2D) {
        // Storage of a fixed size cannot be resized: a new texture takes its place.
        glDeleteTextures(1, &tex.Id);
        tex.Id = 0;
    }
    // Without immutable storage a resized texture keeps its id and glTexImage2D reallocates each
    // level.
    if (tex.Id == 0)
        glGenTextures(1, &tex.Id);
    glBindTexture(GL_TEXTURE_2D, tex.Id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The mipmaps are filtered on the CPU, by one rule for full and partial
    // updates, so refreshing a few columns gives the picture of a full upload.
    if (fresh || changes.Full) {
        tex.Mips.Build(img);
    }
    if (fresh) {
        tex.Width = img.width();
        tex.Height = img.height();
        if (FTexStorage2D) {
            // All levels allocated at once: level by level, the driver would
            // reallocate and copy the texture as it grows.
            FTexStorage2D(GL_TEXTURE_2D, tex.Mips.Count() + 1, GL_RGBA8, tex.Width, tex.Height);
            UploadArea(*this, img, 0, img.rect());
            for (int level = 1; level <= tex.Mips.Count(); ++level)
                UploadArea(*this, tex.Mips.Level(level), level, tex.Mips.Level(level).rect());
        } else {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, int(img.bytesPerLine() / 4));
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex.Width, tex.Height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, img.constBits());
            for (int level = 1; level <= tex.Mips.Count(); ++level) {
                const QImage& mip = tex.Mips.Level(level);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, int(mip.bytesPerLine() / 4));
                glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, mip.width(), mip.height(), 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, mip.constBits());
            }
        }
        // Caps sampling at the last uploaded level so the chain counts as complete for mipmap
        // filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, tex.Mips.Count());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Repeat across the horizontal seam of the sphere's texture, clamp at top and bottom.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else if (changes.Full) {
        // Same size, whole image replaced: every level is rewritten into the existing storage.
        UploadArea(*this, img, 0, img.rect());
        for (int level = 1; level <= tex.Mips.Count(); ++level) {
            const QImage& mip = tex.Mips.Level(level);
            UploadArea(*this, mip, level, mip.rect());
        }
    } else {
        // A texture updated in part keeps its levels from then on, so each
        // update refilters only what its areas reach; one only ever replaced
        // whole lets go of them between uploads.
        if (!tex.KeepsLevels)
            tex.Mips.Build(img);
        tex.KeepsLevels = true;
        // Clipped to the image first so no upload reaches outside the texture.
        std::vector<QRect> rects;
        for (const QRect& r : changes.Rects)
            rects.push_back(r.intersected(img.rect()));
        MergeRects(rects);
        // Entry i holds the areas of level i + 1 that the changed base rectangles reach.
        const std::vector<std::vector<QRect>> levels = tex.Mips.Update(img, rects);
        for (const QRect& r : rects)
            UploadArea(*this, img, 0, r);
        for (size_t i = 0; i < levels.size(); ++i)
            for (const QRect& r : levels[i])
                UploadArea(*this, tex.Mips.Level(int(i) + 1), int(i) + 1, r);
    }
    if (!tex.KeepsLevels)
        tex.Mips = TMipChain();
    // Reset so later uploads, including ones from other code, read tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The bitmap may drop its pixels only when they can come back: readback exists, the context
    // callbacks are set, and no CPU levels need the image for partial updates.
    if (bitmap.ViewMayHold && !tex.KeepsLevels && FGetTexImage && MakeCurrent && DoneCurrent) {
        tex.Holds = std::make_shared<Held>(Held{this, tex.Id, img.size(), QImage()});
        bitmap.HandOver([held = tex.Holds] {
            return held->Renderer ? held->Renderer->ReadBack(*held) : std::move(held->Pixels);
        });
    }
    return tex.Id;
}

void SceneRenderer::DrawSphere(const TSphere& sphere, const QMatrix4x4& viewProj,
                               const QVector3D& eye, const QVector3D& lightDir) {
    // Computed once per draw; the mesh is unit-sized and the matrix carries the size.
    const QMatrix4x4 model = ModelMatrix(sphere);
    const Mesh& mesh = MeshFor(sphere.SubdivisionsAxes, sphere.SubdivisionsHeight);

    TMaterialSource* material = sphere.MaterialSource;
    auto* lit = dynamic_cast<TLightMaterialSource*>(material);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, material ? TextureFor(material->Texture) : FEmptyTexture);

    FProgram->setUniformValue("uModel", model);
    FProgram->setUniformValue("uViewProj", viewProj);
    // The normal matrix keeps normals perpendicular when Width, Height and Depth differ.
    FProgram->setUniformValue("uNormal", model.normalMatrix());
    FProgram->setUniformValue("uTexture", 0);
    FProgram->setUniformValue("uLit", lit != nullptr);
    FProgram->setUniformValue("uLightDir", lightDir);
    FProgram->setUniformValue("uEye", eye);
    if (lit) {
        FProgram->setUniformValue("uDiffuse", Rgb(lit->Diffuse));
        FProgram->setUniformValue("uAmbient", Rgb(lit->Ambient));
        FProgram->setUniformValue("uEmissive", Rgb(lit->Emissive));
        FProgram->setUniformValue("uSpecular", Rgb(lit->Specular));
        // Shininess below 1 is raised to 1; a value of 0 becomes 1.
        FProgram->setUniformValue("uShininess", float(std::max(lit->Shininess, 1)));
    }
    FProgram->setUniformValue("uOpacity", sphere.Opacity());

    glBindBuffer(GL_ARRAY_BUFFER, mesh.Vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const GLsizei stride = sizeof(TSphereVertex);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(TSphereVertex, Position)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(TSphereVertex, Normal)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(TSphereVertex, TexCoord)));
    // 32-bit indices, matching the uint32 index buffer built in MeshFor.
    glDrawElements(GL_TRIANGLES, mesh.Count, GL_UNSIGNED_INT, nullptr);
}

// Clears to background in every case. With draw false nothing is drawn, but the spheres' textures
// are still brought up to date.
void SceneRenderer::Render(const TScene& scene, const TCamera& camera, const QColor& background,
                           const QSize& size, bool draw) {
    glClearColor(float(background.redF()), float(background.greenF()), float(background.blueF()),
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!FProgram || !FProgram->isLinked() || size.isEmpty())
        return;

    // Scene space has Y down and the camera looking along its +Z; GL eye space
    // has Y up and looks along -Z.
    const QMatrix4x4 cameraWorld = camera.AbsoluteMatrix();
    QMatrix4x4 flip;
    // Negating Y and Z turns scene camera space into GL eye space.
    flip.scale(1, -1, -1);
    QMatrix4x4 proj;
    // Depth range 1 to 1000 scene units; nearer or farther geometry is clipped.
    proj.perspective(camera.AngleOfView, float(size.width()) / float(size.height()), 1.0f, 1000.0f);
    const QMatrix4x4 viewProj = proj * flip * cameraWorld.inverted();
    // The camera's origin in world space, the viewer position for the specular term.
    const QVector3D eye = cameraWorld.map(QVector3D(0, 0, 0));

    // Default direction when no visible root-level light exists; lights below a parent are
    // skipped, and with several the last one in object order wins.
    QVector3D lightDir(0, 0, 1);
    std::vector<const TSphere*> spheres;
    for (const auto& o : scene.Objects()) {
        if (o->Parent())
            continue;
        if (auto* light = dynamic_cast<const TLight*>(o.get()); light && light->Visible())
            lightDir = light->Direction();
        // Only roots start a walk, so each object is reached once through its root.
        CollectSpheres(*o, spheres);
    }
    // Opaque spheres first, then translucent ones in scene order, blended over them; nothing
    // is sorted by distance.
    std::vector<const TSphere*> opaque, translucent;
    for (const TSphere* s : spheres)
        (s->Opacity() >= 1.0f ? opaque : translucent).push_back(s);
    DropCoveredSpheres(opaque);
    spheres = std::move(opaque);
    spheres.insert(spheres.end(), translucent.begin(), translucent.end());
    if (!draw) {
        for (const TSphere* s : spheres)
            if (s->MaterialSource)
                TextureFor(s->MaterialSource->Texture);
        return;
    }

    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a later sphere at equal depth overwrite, which DropCoveredSpheres relies on.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    FProgram->bind();
    for (const TSphere* s : spheres) {
        const bool blended = s->Opacity() < 1.0f;
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Translucent spheres are depth-tested against opaque ones but do not hide each other,
            // so later ones blend over earlier ones.
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        DrawSphere(*s, viewProj, eye, lightDir);
    }
    // Restored so the next frame's glClear also clears the depth buffer.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    FProgram->release();
}
