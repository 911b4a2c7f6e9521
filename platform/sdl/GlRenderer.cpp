/*
 * Draws the game through OpenGL ES: world meshes, camera-facing strips for lines and particles,
 * and UI quads with text. After Init, a frame binds a target, clears it, sets a camera, draws and
 * closes with EndFrame. Lines and particles gather in _strip until FlushWorld; quads gather in
 * _quads until their state changes or other work needs them out, which keeps them in order. _gl
 * remembers the GL state last set so that repeated calls are skipped. SetBatching chooses between
 * instanced draws and one call per mesh or quad.
 */
#include "platform/sdl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace platform::sdl {

using engine::Color;
using engine::Matrix4;
using engine::Vector3;

namespace {

// The inputs of a mesh's vertex shader: one mesh a call, its matrices and colour as uniforms,
// or many copies of it in one call, each bringing its own (MeshInstance).
const char* MeshOneByOneInputs = R"(
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform int uLit;
#define MODEL uModel
#define NORMAL_MATRIX uNormalMatrix
#define COLOR uColor
#define LIT uLit
)";
// Locations 0 to 2 belong to the mesh's own vertices, so the copies start at 3; the numbers must
// match MeshInstanceLayout. A matrix arrives as separate columns because one attribute holds at
// most four floats.
const char* MeshInstancedInputs = R"(
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in float iLit;
#define MODEL mat4(iModel0, iModel1, iModel2, iModel3)
#define NORMAL_MATRIX mat3(iNormal0, iNormal1, iNormal2)
#define COLOR iColor
#define LIT int(iLit)
)";
// MODEL, NORMAL_MATRIX, COLOR and LIT come from whichever input block is put in front. Colour and
// lighting are passed flat, since they are the same for every vertex of a copy.
const char* MeshVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;
flat out int vLit;
void main() {
    vNormal = NORMAL_MATRIX * aNormal;
    vUv = aUv;
    vColor = COLOR;
    vLit = LIT;
    gl_Position = uViewProjection * (MODEL * vec4(aPosition, 1.0));
}
)";

// A warm key light from the upper left and a sky-to-ground ambient: flat colours stay flat and
// readable, every face of a block gets its own shade. PICTURE and OUTLINE choose the parts a
// material needs: constants in the materials (the compiler drops what is off), run-time switches
// in the one shader of the unbatched renderer. The software rasteriser runs both sides of a
// run-time switch for every pixel, so a plain colour there still pays for nine texture reads.
const char* MeshFragmentBody = R"(
precision mediump float;
in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
flat in int vLit;
uniform sampler2D uTexture;
uniform int uUseTexture;
uniform int uFlipY;
uniform vec3 uLightDir;
uniform float uOutline;  // texels of white edge around what a picture shows; 0 for none
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (PICTURE) {
        vec2 uv = uFlipY == 1 ? vec2(vUv.x, 1.0 - vUv.y) : vUv;
        vec4 texel = texture(uTexture, uv);
        if (OUTLINE) {
            // A drawing on a clear picture gets a white rim, so it reads against any scene.
            vec2 step = uOutline / vec2(textureSize(uTexture, 0));
            float rim = 0.0;
            for (int i = 0; i < 8; ++i) {
                float a = float(i) * 0.785398;
                rim = max(rim, texture(uTexture, uv + vec2(cos(a), sin(a)) * step).a);
            }
            texel = vec4(mix(vec3(1.0), texel.rgb, texel.a), max(texel.a, rim));
        }
        base *= texel;
    }
    if (vLit == 1) {
        vec3 n = normalize(vNormal);
        float key = max(dot(n, -uLightDir), 0.0);
        float sky = 0.5 + 0.5 * n.y;
        vec3 ambient = mix(vec3(0.52, 0.47, 0.50), vec3(0.80, 0.84, 0.92), sky);
        vec3 light = ambient * 0.8 + vec3(1.0, 0.95, 0.86) * key * 0.45;
        base.rgb *= light;
    }
    fragColor = base;
}
)";

// The switches of the mesh shader: one shader for everything, or one per material.
const char* MeshEveryPath =
    "#define PICTURE (uUseTexture == 1)\n#define OUTLINE (uOutline > 0.0)\n";
// UseMeshMaterial picks by index: 0 without a picture, 1 with one, 2 with a picture and a rim.
// Reordering these means changing that choice too.
const char* MeshMaterialSwitches[] = {
    "#define PICTURE false\n#define OUTLINE false\n",  // colour
    "#define PICTURE true\n#define OUTLINE false\n",   // picture
    "#define PICTURE true\n#define OUTLINE true\n",    // picture with a white rim
};

// aLocal holds the distances along and across the segment, aShape its length and radius. The
// locations must match the strip attributes set up in Init.
const char* StripVertexSource = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aShape;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vLocal;
out vec2 vShape;
void main() {
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// A capsule around the segment, measured per pixel: round caps and joins and a smooth edge
// without multisampling.
const char* StripFragmentSource = R"(#version 300 es
precision highp float;
in vec4 vColor;
in vec2 vLocal;
in vec2 vShape;
out vec4 fragColor;
void main() {
    float s = vLocal.x, len = vShape.x, radius = vShape.y;
    float dx = s < 0.0 ? -s : max(s - len, 0.0);
    float d = length(vec2(dx, vLocal.y));
    float edge = max(fwidth(d), 1e-5);
    float alpha = clamp((radius - d) / edge + 0.5, 0.0, 1.0);
    if (alpha <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

// The inputs of a quad's vertex shader, as uniforms (one quad a call) or per copy (UiInstance).
const char* UiOneByOneInputs = R"(
uniform vec4 iRect;
uniform vec3 iRow0;
uniform vec3 iRow1;
uniform vec4 iUv;
uniform vec4 iColor;
uniform vec4 iBottomColor;
uniform vec4 iShape;
uniform vec4 iFill;
)";
// The names are those of the uniforms above, so the shared vertex body reads either. Location 0 is
// the quad's corner; 1 to 8 must match UiInstanceLayout.
const char* UiInstancedInputs = R"(
layout(location = 1) in vec4 iRect;
layout(location = 2) in vec3 iRow0;
layout(location = 3) in vec3 iRow1;
layout(location = 4) in vec4 iUv;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iBottomColor;
layout(location = 7) in vec4 iShape;
layout(location = 8) in vec4 iFill;
)";
// iRow0 and iRow1 take local units to pixels: x' = a x + c y + tx, y' = b x + d y + ty.
const char* UiVertexBody = R"(
layout(location = 0) in vec2 aCorner;
uniform vec2 uScreen;
out vec2 vCorner;
out vec2 vLocal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vBottomColor;
flat out vec4 vShape;  // half width, half height, corner radius, textured
flat out vec4 vFill;
void main() {
    vec3 local = vec3(iRect.xy + aCorner * iRect.zw, 1.0);
    vec2 p = vec2(dot(iRow0, local), dot(iRow1, local));
    vCorner = aCorner;
    vLocal = (aCorner - 0.5) * iRect.zw;
    vUv = mix(iUv.xy, iUv.zw, aCorner);
    vColor = iColor;
    vBottomColor = iBottomColor;
    vShape = iShape;
    vFill = iFill;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// FILL and PICTURE as in the mesh shader: constants per material, switches in the one shader
// of the unbatched renderer.
const char* UiFragmentBody = R"(
precision highp float;
in vec2 vCorner;
in vec2 vLocal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vBottomColor;
flat in vec4 vShape;
flat in vec4 vFill;  // method, amount, origin, clockwise
uniform sampler2D uTexture;
out vec4 fragColor;
const float Tau = 6.28318530718;
void main() {
    if (FILL) {
        int method = int(vFill.x);
        float amount = vFill.y;
        int origin = int(vFill.z);
        if (method == 1) {
            float x = origin == 1 ? 1.0 - vCorner.x : vCorner.x;
            if (x > amount) discard;
        } else if (method == 2) {
            float y = origin == 1 ? 1.0 - vCorner.y : vCorner.y;
            if (y > amount) discard;
        } else if (method == 3) {
            vec2 p = vCorner - 0.5;
            float a = atan(p.x, p.y);  // 0 at the top, growing clockwise
            float start = origin == 0 ? 0.5 * Tau : origin == 1 ? 0.25 * Tau : origin == 3 ? 0.75 * Tau : 0.0;
            a = mod(a - start + 2.0 * Tau, Tau);
            if (vFill.w < 0.5) a = mod(Tau - a, Tau);
            if (a / Tau > amount) discard;
        }
    }
    vec4 color = mix(vBottomColor, vColor, vCorner.y);
    if (PICTURE) color *= texture(uTexture, vUv);
    float radius = vShape.z;
    if (radius > 0.0) {
        float r = min(radius, min(vShape.x, vShape.y));
        vec2 q = abs(vLocal) - vShape.xy + r;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        color.a *= clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
    }
    if (color.a <= 0.0) discard;
    fragColor = color;
}
)";

// FILL can stay on because fill method 0 matches none of the branches and discards nothing. The
// picture switch reads the fourth shape value, which InstanceOf sets to 1 for textured quads.
const char* UiEveryPath = "#define FILL true\n#define PICTURE (vShape.w > 0.5)\n";
// FlushQuads computes the index as 1 for a texture plus 2 for a fill, so the order here is fixed:
// a textured gauge is 3.
const char* UiMaterialSwitches[] = {
    "#define FILL false\n#define PICTURE false\n",  // colour, gradient, rounded corners
    "#define FILL false\n#define PICTURE true\n",   // text and icons
    "#define FILL true\n#define PICTURE false\n",   // gauges and sweeps
    "#define FILL true\n#define PICTURE true\n",
};

// A shader's text: the version line, then what this variant declares or switches, then the
// body they share.
std::string Source(const char* variant, const char* body) {
    // GLSL ES requires the version directive ahead of everything else, so it is added here and the
    // parts must not carry one.
    return std::string("#version 300 es\n") + variant + body;
}

// The inverse transpose of the upper 3x3, for normals under non-uniform scale.
void NormalMatrix(const Matrix4& m, float out[9]) {
    float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
    // The nine cofactors, each a 2x2 determinant with its sign. The first three also give the
    // determinant below, by expansion along the first row.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    float det = a * A + b * B + c * C;
    // A model flattened to nothing on some axis has no inverse; zero here gives a zero matrix
    // instead of infinities. A uniform scale of 0.01 has determinant 1e-6 and is still inverted.
    float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // Column-major inverse transpose: column k is row k of the inverse.
    float cof[9] = {A, B, C, D, E, F, G, H, I};
    for (int k = 0; k < 9; ++k) out[k] = cof[k] * inv;
}

// Determinant of the upper 3x3, needed for its sign: translation plays no part in it.
float Determinant3(const Matrix4& m) {
    return m.At(0, 0) * (m.At(1, 1) * m.At(2, 2) - m.At(1, 2) * m.At(2, 1)) -
           m.At(0, 1) * (m.At(1, 0) * m.At(2, 2) - m.At(1, 2) * m.At(2, 0)) +
           m.At(0, 2) * (m.At(1, 0) * m.At(2, 1) - m.At(1, 1) * m.At(2, 0));
}

// Blends all four channels, alpha included; t is not clamped, so callers keep it between 0 and 1.
Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// One float vertex attribute of an interleaved buffer; a divisor of 1 steps it per instance.
void FloatAttrib(GLuint index, GLint size, GLsizei stride, size_t offset, GLuint divisor = 0) {
    // GL records the attribute in the vertex array bound now and ties it to the GL_ARRAY_BUFFER
    // bound now, so callers must bind both first.
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    // Zero is GL's default divisor, a step per vertex, so it needs no call.
    if (divisor) glVertexAttribDivisor(index, divisor);
}

}  // namespace

// Builds the matrices once from the camera's pose. The fourth argument is read by projection: half
// the visible height for an orthographic camera, the field of view for a perspective one.
CameraView CameraView::Make(Vector3 position, engine::Quaternion rotation, bool orthographic,
                            float fovOrHalfHeight, float aspect, float nearZ, float farZ) {
    CameraView c;
    c.position = position;
    c.right = rotation * Vector3::Right();
    c.up = rotation * Vector3::Up();
    c.forward = rotation * Vector3::Forward();
    c.orthographic = orthographic;
    Matrix4 flip;
    // The engine's cameras look along positive z, while GL's view space looks along negative z.
    // For an unturned camera at the origin the point (0, 0, 5) becomes (0, 0, -5).
    flip.At(2, 2) = -1;
    c.view = flip * Matrix4::TRS(position, rotation, Vector3::One()).Inverse();
    c.projection = orthographic ? Matrix4::Orthographic(fovOrHalfHeight, aspect, nearZ, farZ)
                                : Matrix4::Perspective(fovOrHalfHeight, aspect, nearZ, farZ);
    return c;
}

// x and y run from 0 to 1 across the view, so the centre, 0 in clip terms, gives 0.5. z is the
// distance along the camera's forward axis rather than a depth value, and is negative behind the
// camera.
Vector3 CameraView::WorldToViewport(Vector3 world) const {
    Matrix4 vp = projection * view;
    Vector3 ndc = vp.MultiplyPoint(world);
    return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, Vector3::Dot(world - position, forward)};
}

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    Shutdown();
}

// Needs a current GL context. The first shader that fails to build ends it with false, and _ready
// turns true only after everything exists.
bool GlRenderer::Init(std::string* error) {
    // Lets go of what an earlier Init made, so calling it again does not pile up GL objects.
    Shutdown();
    _gl = {};
    auto build = [&](ShaderProgram& program, const char* inputs, const char* vertexBody,
                     const char* variant, const char* fragmentBody) {
        return program.Build(Source(inputs, vertexBody).c_str(),
                             Source(variant, fragmentBody).c_str(), error);
    };
    if (!_stripShader.Build(StripVertexSource, StripFragmentSource, error)) return false;
    // Material i is compiled with switch set i, so the size and order of the two arrays must
    // agree.
    for (size_t i = 0; i < _meshMaterials.size(); ++i) {
        MeshMaterial& m = _meshMaterials[i];
        if (!build(m.program, MeshInstancedInputs, MeshVertexBody, MeshMaterialSwitches[i],
                   MeshFragmentBody))
            return false;
        m.viewProjection = m.program.Uniform("uViewProjection");
        m.texture = m.program.Uniform("uTexture");
        m.flipY = m.program.Uniform("uFlipY");
        m.lightDir = m.program.Uniform("uLightDir");
        m.outline = m.program.Uniform("uOutline");
    }
    for (size_t i = 0; i < _uiMaterials.size(); ++i) {
        UiMaterial& m = _uiMaterials[i];
        if (!build(m.program, UiInstancedInputs, UiVertexBody, UiMaterialSwitches[i],
                   UiFragmentBody))
            return false;
        m.screen = m.program.Uniform("uScreen");
        m.texture = m.program.Uniform("uTexture");
    }
    if (!_text.Init(error)) return false;

    _su = {_stripShader.Uniform("uViewProjection")};

    // The buffer's name must exist before the loop, because every shape's vertex array is tied to
    // this one buffer of copies.
    glGenBuffers(1, &_meshInstanceVbo);
    for (int i = 0; i < static_cast<int>(PrimitiveShape::Count); ++i) {
        _meshes[i] = std::make_unique<GpuMesh>();
        _meshes[i]->Upload(MakePrimitive(static_cast<PrimitiveShape>(i)));
        _meshes[i]->EnableInstancing(_meshInstanceVbo, &GlRenderer::MeshInstanceLayout);
    }

    glGenVertexArrays(1, &_stripVao);
    glGenBuffers(1, &_stripVbo);
    // The strip's vertex array keeps this buffer and layout, so FlushWorld only has to bind it and
    // refill the buffer.
    glBindVertexArray(_stripVao);
    glBindBuffer(GL_ARRAY_BUFFER, _stripVbo);
    auto attrib = [](GLuint index, GLint size, size_t offset) {
        FloatAttrib(index, size, sizeof(StripVertex), offset);
    };
    attrib(0, 3, offsetof(StripVertex, x));
    attrib(1, 4, offsetof(StripVertex, r));
    attrib(2, 2, offsetof(StripVertex, s));
    attrib(3, 2, offsetof(StripVertex, length));

    // The corners in triangle-strip order: bottom-left, bottom-right, top-left, top-right. The
    // shader scales them by each quad's rectangle.
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &_quadVao);
    glGenBuffers(1, &_quadVbo);
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    FloatAttrib(0, 2, 2 * sizeof(float), 0);

    glGenBuffers(1, &_uiInstanceVbo);
    glGenVertexArrays(1, &_uiInstancedVao);
    glBindVertexArray(_uiInstancedVao);
    // Two buffers feed this vertex array: the shared corners, stepped per vertex, and the instance
    // buffer, stepped per quad. Each must be bound just before its attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    FloatAttrib(0, 2, 2 * sizeof(float), 0);
    glBindBuffer(GL_ARRAY_BUFFER, _uiInstanceVbo);
    UiInstanceLayout();
    // Unbinding keeps later attribute calls from changing this vertex array by accident.
    glBindVertexArray(0);

    // One white texel is bound where a draw has no picture, so the texture unit still holds
    // something complete.
    const uint8_t white[4] = {255, 255, 255, 255};
    _white.Create(1, 1, white);
    _ready = true;
    return true;
}

// Called by the destructor and by Init as well as directly; once everything is released, a further
// call stops at the _ready test. The GL context must still be current, since the objects are
// deleted through it.
void GlRenderer::Shutdown() {
    _gl = {};
    if (!_ready) return;
    for (auto& m : _meshes) m.reset();
    if (_stripVbo) glDeleteBuffers(1, &_stripVbo);
    if (_stripVao) glDeleteVertexArrays(1, &_stripVao);
    if (_quadVbo) glDeleteBuffers(1, &_quadVbo);
    if (_quadVao) glDeleteVertexArrays(1, &_quadVao);
    if (_uiInstancedVao) glDeleteVertexArrays(1, &_uiInstancedVao);
    if (_uiInstanceVbo) glDeleteBuffers(1, &_uiInstanceVbo);
    if (_meshInstanceVbo) glDeleteBuffers(1, &_meshInstanceVbo);
    // Zeroed names keep a later call from deleting names that GL may have given to something else.
    _stripVbo = _stripVao = _quadVbo = _quadVao = 0;
    _uiInstancedVao = _uiInstanceVbo = _meshInstanceVbo = 0;
    // Waiting quads are dropped, not drawn: their shader and buffers have just gone or are about
    // to.
    _quads.clear();
    _white.Release();
    _text.Shutdown();
    _meshShader.Release();
    _stripShader.Release();
    _uiShader.Release();
    for (auto& m : _meshMaterials) m.program.Release();
    for (auto& m : _uiMaterials) m.program.Release();
    _ready = false;
}

// Switches the way of drawing, possibly in the middle of a frame. If the extra shaders fail to
// build, it returns false and the mode stays as it was.
bool GlRenderer::SetBatching(bool on, std::string* error) {
    // Quads queued so far are drawn before the change, so none is left behind when DrawQuad stops
    // queueing.
    FlushQuads();
    _gl = {};
    // The two shaders are built on the first switch to unbatched drawing and kept for later ones;
    // the mesh shader's id stands for both.
    if (!on && !_meshShader.Id() && !BuildOneByOne(error)) return false;
    _batching = on;
    return true;
}

// The shaders that draw every mesh and quad on its own, with one switch for every material:
// only the comparison with the batched drawing uses them, so nobody else compiles them.
bool GlRenderer::BuildOneByOne(std::string* error) {
    _gl = {};  // a new program may take the name of one that was in use
    if (!_meshShader.Build(Source(MeshOneByOneInputs, MeshVertexBody).c_str(),
                           Source(MeshEveryPath, MeshFragmentBody).c_str(), error) ||
        !_uiShader.Build(Source(UiOneByOneInputs, UiVertexBody).c_str(),
                         Source(UiEveryPath, UiFragmentBody).c_str(), error)) {
        // Both go together, so that a half-built pair is not taken for a finished one by the test
        // in SetBatching.
        _meshShader.Release();
        _uiShader.Release();
        return false;
    }
    const ShaderProgram& m = _meshShader;
    // These values fill the struct by position, so their order must follow the order of its
    // fields.
    _mu = {m.Uniform("uViewProjection"), m.Uniform("uModel"),   m.Uniform("uNormalMatrix"),
           m.Uniform("uColor"),          m.Uniform("uTexture"), m.Uniform("uUseTexture"),
           m.Uniform("uFlipY"),          m.Uniform("uLit"),     m.Uniform("uLightDir"),
           m.Uniform("uOutline")};
    const ShaderProgram& u = _uiShader;
    _uu = {u.Uniform("iRect"),        u.Uniform("iRow0"),  u.Uniform("iRow1"),
           u.Uniform("uScreen"),      u.Uniform("iUv"),    u.Uniform("iColor"),
           u.Uniform("iBottomColor"), u.Uniform("iShape"), u.Uniform("uTexture"),
           u.Uniform("iFill")};
    return true;
}

// Describes MeshInstance to GL, one step per copy. Model columns take locations 3 to 6 and normal
// columns 7 to 9: model column 2 lands at location 5, 2 * 4 * 4 = 32 bytes into the model.
void GlRenderer::MeshInstanceLayout() {
    auto attrib = [](GLuint index, GLint size, size_t offset) {
        FloatAttrib(index, size, sizeof(MeshInstance), offset, 1);
    };
    for (GLuint column = 0; column < 4; ++column)
        attrib(3 + column, 4, offsetof(MeshInstance, model) + column * 4 * sizeof(float));
    for (GLuint column = 0; column < 3; ++column)
        attrib(7 + column, 3, offsetof(MeshInstance, normal) + column * 3 * sizeof(float));
    attrib(10, 4, offsetof(MeshInstance, color));
    attrib(11, 1, offsetof(MeshInstance, lit));
}

// Describes UiInstance to GL, one step per quad; Init calls it with the instance buffer bound. A
// change to the struct has to be matched here and in the shader's inputs.
void GlRenderer::UiInstanceLayout() {
    auto attrib = [](GLuint index, GLint size, size_t offset) {
        FloatAttrib(index, size, sizeof(UiInstance), offset, 1);
    };
    attrib(1, 4, offsetof(UiInstance, rect));
    attrib(2, 3, offsetof(UiInstance, row0));
    attrib(3, 3, offsetof(UiInstance, row1));
    attrib(4, 4, offsetof(UiInstance, uv));
    attrib(5, 4, offsetof(UiInstance, color));
    attrib(6, 4, offsetof(UiInstance, bottomColor));
    attrib(7, 4, offsetof(UiInstance, shape));
    attrib(8, 4, offsetof(UiInstance, fill));
}

void GlRenderer::BindTarget(const RenderTarget* target, Viewport viewport) {
    // Queued quads belong to the old target and are scaled by the old viewport, so they go out
    // before either changes.
    FlushQuads();
    // Framebuffer 0 is the window. The value is kept so that ClearWindow and ReadPixels can bind
    // this target again.
    _framebuffer = target ? target->Framebuffer() : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    _viewport = viewport;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    // The scissor box follows the viewport although the test is normally off; Clear turns it on to
    // stay inside this area.
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
}

void GlRenderer::Clear(Color color, bool clearColor, bool clearDepth) {
    FlushQuads();
    // glClear ignores the viewport, so without the scissor test it would wipe the whole target.
    Set(GlState::ScissorTest, true);
    glClearColor(color.r, color.g, color.b, color.a);
    // glClear obeys the depth mask, and blended draws leave it off; without this the depth buffer
    // would keep its old contents.
    DepthMask(true);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLbitfield bits =
        (clearColor ? GL_COLOR_BUFFER_BIT : 0) | (clearDepth ? GL_DEPTH_BUFFER_BIT : 0);
    if (bits) glClear(bits);
    Set(GlState::ScissorTest, false);
}

// Clears the whole window, including any part outside the current viewport, then returns to the
// target and viewport that BindTarget set.
void GlRenderer::ClearWindow(Color color, int drawableWidth, int drawableHeight) {
    FlushQuads();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // With the scissor test on, the clear would reach only the last viewport's rectangle.
    Set(GlState::ScissorTest, false);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(color.r, color.g, color.b, color.a);
    DepthMask(true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glViewport(_viewport.x, _viewport.y, _viewport.width, _viewport.height);
}

// Segments waiting in _strip were turned towards the old camera and are drawn with the matrix
// current at the flush, so call FlushWorld before changing cameras.
void GlRenderer::SetCamera(const CameraView& camera) {
    _camera = camera;
    _viewProjection = camera.projection * camera.view;
}

namespace {
// From the upper left, behind the camera: the faces the player sees are lit.
const Vector3 LightDirection = Vector3{0.35f, -0.75f, 0.55f}.Normalized();
}  // namespace

// Sets what a whole list of meshes shares: depth test, blending and, when unbatched, the program
// with its camera and light. Quads are flushed first because they would otherwise be drawn after
// these meshes.
void GlRenderer::SetMeshState(bool transparent) {
    FlushQuads();
    Set(GlState::DepthTest, true);
    DepthFunc(GL_LEQUAL);
    Set(GlState::CullFace, true);
    glCullFace(GL_BACK);
    if (transparent) {
        Set(GlState::Blend, true);
        BlendFunc();
        // Blended meshes are tested against depth but do not write it, so one drawn early does not
        // hide another drawn later behind it.
        DepthMask(false);
    } else {
        Set(GlState::Blend, false);
        DepthMask(true);
    }
    glActiveTexture(GL_TEXTURE0);
    if (_batching) return;  // each batch picks its material
    // One program serves the whole list here, so the camera and light are uploaded once and not
    // for each mesh.
    UseProgram(_meshShader.Id());
    glUniformMatrix4fv(_mu.viewProjection, 1, GL_FALSE, _viewProjection.m);
    glUniform3f(_mu.lightDir, LightDirection.x, LightDirection.y, LightDirection.z);
    glUniform1i(_mu.texture, 0);
}

void GlRenderer::UseMeshMaterial(const MeshDraw& first) {
    // An outline counts only with a picture: no texture gives 0 whatever the outline, a texture
    // with outline 0 gives 1, and with outline 2 gives 2.
    const size_t kind = !first.texture ? 0 : first.outline > 0 ? 2 : 1;
    const MeshMaterial& m = _meshMaterials[kind];
    UseProgram(m.program.Id());
    // Uniform values belong to a program, so each batch uploads them to the one it uses. GL
    // ignores location -1, which is what a uniform has when the material's switches drop it.
    glUniformMatrix4fv(m.viewProjection, 1, GL_FALSE, _viewProjection.m);
    glUniform3f(m.lightDir, LightDirection.x, LightDirection.y, LightDirection.z);
    glUniform1i(m.texture, 0);
    glUniform1i(m.flipY, first.textureFlipY ? 1 : 0);
    glUniform1f(m.outline, first.texture ? first.outline : 0.0f);
}

void GlRenderer::DrawMesh(const MeshDraw& mesh) {
    // Any textured mesh goes the blended way, since its picture may have clear texels even when
    // the colour is solid.
    bool transparent = mesh.color.a < 0.999f || mesh.texture;
    DrawMeshes({mesh}, transparent);
}

// The whole list shares one blending mode, so the caller separates solid from blended meshes. It
// also sorts them, as the order given is what decides how blended ones overlap.
void GlRenderer::DrawMeshes(const std::vector<MeshDraw>& meshes, bool transparent) {
    if (meshes.empty()) return;
    SetMeshState(transparent);
    if (_batching)
        DrawMeshesBatched(meshes, transparent);
    else
        DrawMeshesOneByOne(meshes);
    // Back to GL's default winding, which SetMeshPicture changes.
    glFrontFace(GL_CCW);
}

namespace {

// The game's cameras see front faces clockwise; a mirrored object turns them around.
bool Mirrored(const MeshDraw& mesh) {
    // The sign follows the number of mirrored axes: scale (-1, 1, 1) gives -1 and is mirrored,
    // (-1, -1, 1) gives 1 and is only a turn.
    return Determinant3(mesh.model) < 0;
}

// Meshes that can be copies of one instanced draw: the same shape and picture (the winding
// is compared apart).
bool SamePicture(const MeshDraw& a, const MeshDraw& b) {
    // Flip and outline are uniforms for the whole call, so copies must agree on them, but only
    // when there is a picture to apply them to. Colour and lighting travel with each copy and may
    // differ.
    return a.shape == b.shape && a.texture == b.texture &&
           (!a.texture || (a.textureFlipY == b.textureFlipY && a.outline == b.outline));
}

}  // namespace

// Face culling and the picture of a mesh (or of a batch of its copies).
void GlRenderer::SetMeshPicture(const MeshDraw& mesh) {
    // Mirroring reverses the order of the corners on screen; without this switch culling would
    // remove the faces that should be seen.
    glFrontFace(Mirrored(mesh) ? GL_CCW : GL_CW);
    // A flat quad is seen from both sides (a picture, a floor seen from below).
    if (mesh.shape == PrimitiveShape::Quad || mesh.shape == PrimitiveShape::Plane)
        Set(GlState::CullFace, false);
    else
        Set(GlState::CullFace, true);
    glBindTexture(GL_TEXTURE_2D, mesh.texture ? mesh.texture->Id() : _white.Id());
}

// Packs one mesh for either path: the batched one uploads the struct to the instance buffer, the
// other reads its matrices and colour into uniforms. lit becomes a float because all the
// attributes are floats.
GlRenderer::MeshInstance GlRenderer::InstanceOf(const MeshDraw& mesh) {
    MeshInstance copy;
    std::copy_n(mesh.model.m, 16, copy.model);
    NormalMatrix(mesh.model, copy.normal);
    copy.color[0] = mesh.color.r;
    copy.color[1] = mesh.color.g;
    copy.color[2] = mesh.color.b;
    copy.color[3] = mesh.color.a;
    copy.lit = mesh.lit ? 1.0f : 0.0f;
    return copy;
}

// Draws in the order given and sets every per-mesh uniform each time, since the previous mesh's
// values stay in the program.
void GlRenderer::DrawMeshesOneByOne(const std::vector<MeshDraw>& meshes) {
    for (const MeshDraw& mesh : meshes) {
        SetMeshPicture(mesh);
        const MeshInstance copy = InstanceOf(mesh);
        glUniformMatrix4fv(_mu.model, 1, GL_FALSE, copy.model);
        glUniformMatrix3fv(_mu.normalMatrix, 1, GL_FALSE, copy.normal);
        glUniform4fv(_mu.color, 1, copy.color);
        glUniform1i(_mu.lit, mesh.lit ? 1 : 0);
        glUniform1i(_mu.useTexture, mesh.texture ? 1 : 0);
        glUniform1i(_mu.flipY, mesh.textureFlipY ? 1 : 0);
        glUniform1f(_mu.outline, mesh.texture ? mesh.outline : 0.0f);
        _meshes[static_cast<size_t>(mesh.shape)]->Draw();
        ++_drawCalls;
    }
}

void GlRenderer::DrawMeshesBatched(const std::vector<MeshDraw>& meshes, bool transparent) {
    // Opaque meshes go out one batch per kind, each in the order given (near to far), since the
    // depth test decides what shows; blended ones must keep their order across kinds, so only
    // neighbours of one kind share a call.
    const size_t n = meshes.size();
    // The winding is worked out once for each mesh, because the grouping below compares the same
    // meshes many times.
    _meshMirrored.resize(n);
    for (size_t i = 0; i < n; ++i) _meshMirrored[i] = Mirrored(meshes[i]) ? 1 : 0;
    auto sameBatch = [&](size_t a, size_t b) {
        return _meshMirrored[a] == _meshMirrored[b] && SamePicture(meshes[a], meshes[b]);
    };
    _meshOrder.clear();
    if (transparent) {
        for (size_t i = 0; i < n; ++i) _meshOrder.push_back(i);
    } else {
        // Each pass takes the first mesh not yet taken and every later one of its kind. Kinds A B
        // A B become the order 0, 2, 1, 3 and need two calls in place of four.
        _meshTaken.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            if (_meshTaken[i]) continue;
            for (size_t j = i; j < n; ++j)
                if (!_meshTaken[j] && sameBatch(i, j)) {
                    _meshTaken[j] = 1;
                    _meshOrder.push_back(j);
                }
        }
    }
    // Cuts the order into runs of one kind, one call each. Blended meshes A A B A were not
    // regrouped, so they make three runs.
    for (size_t begin = 0; begin < _meshOrder.size();) {
        const size_t first = _meshOrder[begin];
        _meshCopies.clear();
        size_t end = begin;
        // A mesh always matches itself, so every run holds at least one and the outer loop moves
        // on.
        while (end < _meshOrder.size() && sameBatch(first, _meshOrder[end]))
            _meshCopies.push_back(InstanceOf(meshes[_meshOrder[end++]]));
        DrawMeshCopies(meshes[first], _meshCopies.data(), _meshCopies.size());
        begin = end;
    }
}

// Draws count copies of one shape. The first mesh speaks for all in material, picture, winding and
// culling, which sameBatch has made equal.
void GlRenderer::DrawMeshCopies(const MeshDraw& first, const MeshInstance* copies, size_t count) {
    UseMeshMaterial(first);
    SetMeshPicture(first);
    glBindBuffer(GL_ARRAY_BUFFER, _meshInstanceVbo);
    // The one buffer is refilled for each batch. glBufferData gives it new contents without
    // disturbing the draws already issued from it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(MeshInstance)), copies,
                 GL_STREAM_DRAW);
    _meshes[static_cast<size_t>(first.shape)]->DrawInstanced(static_cast<GLsizei>(count));
    ++_drawCalls;
}

// Adds one camera-facing rectangle, as two triangles, that covers the capsule from a to b; the
// fragment shader cuts the round shape out of it. Nothing is drawn until FlushWorld.
void GlRenderer::PushSegment(Vector3 a, Vector3 b, float ra, float rb, Color ca, Color cb) {
    // The capsule lies in the plane facing the camera: its sides run across the segment as the
    // camera sees it.
    Vector3 toCamera =
        _camera.orthographic ? -_camera.forward : (_camera.position - (a + b) * 0.5f).Normalized();
    Vector3 d = b - a;
    float len = d.Magnitude();
    // Two equal points have no direction, so the camera's right is used; that is how particles and
    // single-point lines become round dots.
    Vector3 dir = len > 1e-6f ? d / len : _camera.right;
    Vector3 across = Vector3::Cross(toCamera, dir).Normalized();
    // A segment pointing straight at the camera leaves no sideways direction, so the camera's up
    // takes its place.
    if (across.SqrMagnitude() == 0) across = _camera.up;
    // Recompute the direction in the camera's plane so caps are round on screen.
    Vector3 along = Vector3::Cross(across, toCamera).Normalized();
    // Keeps the computed axis running from a towards b, so that the colours and radii stay at
    // their own ends.
    if (Vector3::Dot(along, dir) < 0) along = -along;
    // The rectangle takes the larger radius on every side to leave room for both caps. With length
    // 4 and radii 0.5 and 1, s runs from -1 to 5 and t from -1 to 1.
    float r = std::max(ra, rb);
    // Keep the segment's true length along `along` so joins meet.
    float s0 = -r, s1 = len + r;
    auto vertex = [&](float s, float t) {
        // The clamp gives the caps the plain colour of their end: in that example s = -1 yields 0
        // and s = 5 yields 1.
        float k = len > 0 ? std::clamp(s / len, 0.0f, 1.0f) : 0.0f;
        Color c = Lerp(ca, cb, k);
        Vector3 p = a + along * s + across * t;
        return StripVertex{p.x, p.y, p.z, c.r, c.g, c.b, c.a, s, t, len, ra + (rb - ra) * k};
    };
    // The first digit tells the end along the segment, the second the side across it.
    StripVertex v00 = vertex(s0, -r), v10 = vertex(s1, -r), v01 = vertex(s0, r),
                v11 = vertex(s1, r);
    // The width along the segment varies per vertex; both ends of the quad carry the radius of
    // the nearer end.
    v00.radius = v01.radius = ra;
    v10.radius = v11.radius = rb;
    // Two triangles sharing the diagonal from v00 to v11. Six vertices per segment without an
    // index buffer let all segments go out in one call.
    for (const StripVertex& v : {v00, v10, v11, v00, v11, v01}) _strip.push_back(v);
}

void GlRenderer::DrawLine(const LineDraw& line) {
    size_t n = line.points.size();
    if (n == 0) return;
    // Four points make three segments, or four when the loop closes.
    size_t segments = line.loop ? n : n - 1;
    // The total length comes first because width and colour change with the distance walked, not
    // with the number of points passed.
    float total = 0;
    for (size_t i = 0; i < segments; ++i)
        total += Vector3::Distance(line.points[i], line.points[(i + 1) % n]);
    // A lone point becomes a dot with the width and colour of the line's start.
    if (n == 1 || segments == 0) {
        float r = line.startWidth * 0.5f;
        PushSegment(line.points[0], line.points[0], r, r, line.startColor, line.startColor);
        return;
    }
    float walked = 0;
    for (size_t i = 0; i < segments; ++i) {
        // The modulo takes the closing segment of a loop from the last point back to the first.
        Vector3 a = line.points[i], b = line.points[(i + 1) % n];
        float len = Vector3::Distance(a, b);
        // Segments of length 1 and 3 run from 0 to 0.25 and from 0.25 to 1. With widths from 2 to
        // 1, the radius where they meet is 0.5 * 1.75 = 0.875 on both, so the join has no step. If
        // all points coincide, the division is avoided.
        float t0 = total > 0 ? walked / total : 0, t1 = total > 0 ? (walked + len) / total : 1;
        walked += len;
        float r0 = 0.5f * (line.startWidth + (line.endWidth - line.startWidth) * t0);
        float r1 = 0.5f * (line.startWidth + (line.endWidth - line.startWidth) * t1);
        PushSegment(a, b, r0, r1, Lerp(line.startColor, line.endColor, t0),
                    Lerp(line.startColor, line.endColor, t1));
    }
}

// A particle is a segment of no length, drawn as a camera-facing disc whose diameter is its size.
// They blend in list order, after any lines already waiting.
void GlRenderer::DrawParticles(const std::vector<ParticleDraw>& particles) {
    for (const ParticleDraw& p : particles) {
        float r = p.size * 0.5f;
        PushSegment(p.position, p.position, r, r, p.color, p.color);
    }
}

// Draws all waiting lines and particles in one call with the current camera. Meshes that should
// hide them must be drawn before this, as hiding works through the depth buffer.
void GlRenderer::FlushWorld() {
    if (_strip.empty()) return;
    FlushQuads();
    UseProgram(_stripShader.Id());
    glUniformMatrix4fv(_su.viewProjection, 1, GL_FALSE, _viewProjection.m);
    Set(GlState::DepthTest, true);
    DepthFunc(GL_LEQUAL);
    // Segments overlap at their joins; writing depth would let the soft edge of one cut into its
    // neighbour.
    DepthMask(false);
    Set(GlState::CullFace, false);
    Set(GlState::Blend, true);
    BlendFunc();
    glBindVertexArray(_stripVao);
    glBindBuffer(GL_ARRAY_BUFFER, _stripVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_strip.size() * sizeof(StripVertex)),
                 _strip.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_strip.size()));
    ++_drawCalls;
    _strip.clear();
    // Depth writing goes back on for whatever draws next.
    DepthMask(true);
}

// Everything that two quads must share to go out in one call. Position, colour, corner radius and
// fill amount are left out because they travel with each copy.
GlRenderer::QuadState GlRenderer::StateOf(const UiQuad& q) {
    QuadState state;
    state.texture = q.texture;
    state.mask = q.mask;
    // Solid rectangles (the sky) need no blending, which the software rasteriser pays for.
    state.opaque = q.color.a >= 1 && (!q.gradient || q.bottomColor.a >= 1) && !q.texture &&
                   q.radius <= 0 && q.fill == FillMethod::None;
    state.filled = q.fill != FillMethod::None;
    return state;
}

void GlRenderer::SetQuadState(const QuadState& state) {
    Set(GlState::CullFace, false);
    if (state.mask == UiQuad::Mask::Mark) {
        Set(GlState::DepthTest, true);
        // GL writes depth only while the depth test is on, so marking enables the test with a
        // comparison that passes everywhere.
        DepthFunc(GL_ALWAYS);
        DepthMask(true);
    } else if (state.mask == UiQuad::Mask::Masked) {
        Set(GlState::DepthTest, true);
        // All quads lie at the same depth. A masked pixel therefore fails where a mark has written
        // that depth and passes where the buffer holds something farther, such as its cleared
        // value.
        DepthFunc(GL_LESS);
        DepthMask(false);
    } else {
        // Plain quads neither read nor change depth: their order alone decides what is on top, and
        // marks made earlier survive them.
        Set(GlState::DepthTest, false);
        DepthMask(false);
    }
    if (state.opaque) {
        Set(GlState::Blend, false);
    } else {
        Set(GlState::Blend, true);
        BlendFunc();
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, state.texture ? state.texture->Id() : _white.Id());
}

// Queues a quad, or draws it at once when batching is off. The quad's texture is kept as a
// pointer, so it must live until the queue is flushed.
void GlRenderer::DrawQuad(const UiQuad& q) {
    if (q.width <= 0 || q.height <= 0) return;
    if (!_batching) {
        DrawQuadNow(q);
        return;
    }
    QuadState state = StateOf(q);
    // Only neighbours with equal state share a call. Three quads, plain, textured, plain, make
    // three calls, because regrouping them would change what covers what.
    if (!_quads.empty() && !(state == _quadState)) FlushQuads();
    _quadState = state;
    _quads.push_back(InstanceOf(q));
}

GlRenderer::UiInstance GlRenderer::InstanceOf(const UiQuad& q) {
    const engine::Affine2& m = q.transform;
    // Without a gradient both ends get the same colour, so the shader's blend from bottom to top
    // has no effect.
    Color bottom = q.gradient ? q.bottomColor : q.color;
    // Values follow the shader's inputs in order: rectangle, two transform rows, texture corners,
    // top and bottom colour, shape, fill. The fill amount is clamped here, so 1.3 draws as a full
    // gauge.
    return UiInstance{
        {q.x, q.y, q.width, q.height},
        {m.a, m.c, m.tx},
        {m.b, m.d, m.ty},
        {q.u0, q.v0, q.u1, q.v1},
        {q.color.r, q.color.g, q.color.b, q.color.a},
        {bottom.r, bottom.g, bottom.b, bottom.a},
        {q.width * 0.5f, q.height * 0.5f, q.radius, q.texture ? 1.0f : 0.0f},
        {static_cast<float>(static_cast<int>(q.fill)), std::clamp(q.fillAmount, 0.0f, 1.0f),
         static_cast<float>(q.fillOrigin), q.fillClockwise ? 1.0f : 0.0f},
    };
}

// Draws the waiting quads in one call. It runs before anything that would change the target, the
// viewport or the order on screen, and costs nothing when the queue is empty.
void GlRenderer::FlushQuads() {
    if (_quads.empty()) return;
    // Texture adds 1 and fill adds 2, matching the order of UiMaterialSwitches.
    const UiMaterial& m = _uiMaterials[(_quadState.texture ? 1 : 0) + (_quadState.filled ? 2 : 0)];
    UseProgram(m.program.Id());
    SetQuadState(_quadState);
    // Pixel positions count from the viewport's corner, so it is the viewport's size, not the
    // window's, that maps them to clip space.
    glUniform2f(m.screen, static_cast<float>(_viewport.width),
                static_cast<float>(_viewport.height));
    glUniform1i(m.texture, 0);
    glBindBuffer(GL_ARRAY_BUFFER, _uiInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quads.size() * sizeof(UiInstance)),
                 _quads.data(), GL_STREAM_DRAW);
    glBindVertexArray(_uiInstancedVao);
    // Four corners for each copy, as a triangle strip. Copies are drawn in the order they were
    // queued.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(_quads.size()));
    ++_drawCalls;
    _quads.clear();
}

// Draws one quad with the values of InstanceOf passed as uniforms, so both paths share the same
// packing and differ only in how the numbers reach the shader.
void GlRenderer::DrawQuadNow(const UiQuad& q) {
    UseProgram(_uiShader.Id());
    SetQuadState(StateOf(q));
    const UiInstance i = InstanceOf(q);
    glUniform4fv(_uu.rect, 1, i.rect);
    glUniform3fv(_uu.row0, 1, i.row0);
    glUniform3fv(_uu.row1, 1, i.row1);
    glUniform2f(_uu.screen, static_cast<float>(_viewport.width),
                static_cast<float>(_viewport.height));
    glUniform4fv(_uu.uv, 1, i.uv);
    glUniform4fv(_uu.color, 1, i.color);
    glUniform4fv(_uu.bottomColor, 1, i.bottomColor);
    glUniform4fv(_uu.shape, 1, i.shape);
    glUniform4fv(_uu.fill, 1, i.fill);
    glUniform1i(_uu.texture, 0);
    glBindVertexArray(_quadVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++_drawCalls;
}

// Turns the text into a picture and places it in the given box as an ordinary quad, which batches
// and masks like the others.
void GlRenderer::DrawText(const TextDraw& t) {
    if (t.text.empty() || t.color.a <= 0) return;
    // Wrapping needs a width to wrap at; 0 asks for a single unwrapped layout.
    int wrap = t.wrap && t.width > 0 ? static_cast<int>(t.width) : 0;
    const TextImage* image = _text.Get(t.text, t.pixelSize, t.bold, wrap);
    if (!image) return;
    float w = static_cast<float>(image->width), h = static_cast<float>(image->height);
    float x = t.x;
    // In a box 100 wide, a picture 40 wide starts 30 in when centred and 60 in when aligned right.
    // Text wider than the box sticks out, on both sides when centred.
    if (t.align == TextAlign::Center) x = t.x + (t.width - w) * 0.5f;
    if (t.align == TextAlign::Right) x = t.x + t.width - w;
    float y = t.y + (t.height - h) * 0.5f;
    // Whole pixels keep the glyphs sharp.
    x = std::round(x);
    y = std::round(y);
    UiQuad q;
    q.width = w;
    q.height = h;
    q.texture = &image->texture;
    // v goes from 1 at the bottom to 0 at the top because the text picture's rows start at the
    // top.
    q.u0 = 0;
    q.v0 = 1;
    q.u1 = 1;
    q.v1 = 0;
    if (t.shadow) {
        // The shadow moves with the size of the text but by no less than one pixel: size 10 gives
        // 1, size 28 gives 2, size 42 gives 3.
        float offset = std::max(1.0f, std::round(t.pixelSize / 14.0f));
        q.x = x;
        // y grows upwards, so subtracting puts the shadow below the text. It is drawn first so
        // that the letters cover it, and its alpha fades with theirs.
        q.y = y - offset;
        q.color = {0, 0, 0, 0.35f * t.color.a};
        DrawQuad(q);
    }
    q.x = x;
    q.y = y;
    q.color = t.color;
    DrawQuad(q);
}

std::vector<uint8_t> GlRenderer::ReadPixels() {
    return ReadPixels(_viewport);
}

// Returns RGBA bytes, four to a pixel, with the top row first. Waiting quads are drawn beforehand
// so that they appear in the result; segments still in _strip do not.
std::vector<uint8_t> GlRenderer::ReadPixels(Viewport area) {
    FlushQuads();
    std::vector<uint8_t> bottomUp(static_cast<size_t>(area.width) * area.height * 4);
    if (bottomUp.empty()) return bottomUp;
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    // Rows come without padding, as the row size computed below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE,
                 bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    size_t row = static_cast<size_t>(area.width) * 4;
    // GL delivers the bottom row first. With three rows, output row 0 takes row 2, row 1 stays and
    // row 2 takes row 0.
    for (int y = 0; y < area.height; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(area.height - 1 - y) * row, row,
                    topDown.data() + y * row);
    return topDown;
}

void GlRenderer::Set(GlState::Cap cap, bool on) {
    // Indexed by GlState::Cap, so the order must match that enum.
    static constexpr GLenum Caps[] = {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST};
    // The cache is right only while every switch of these capabilities goes through here; a direct
    // glEnable elsewhere would make later calls skip wrongly.
    if (_gl.caps[cap] == static_cast<int8_t>(on)) return;
    _gl.caps[cap] = static_cast<int8_t>(on);
    if (on)
        glEnable(Caps[cap]);
    else
        glDisable(Caps[cap]);
}

void GlRenderer::DepthMask(bool on) {
    if (_gl.depthMask == static_cast<int8_t>(on)) return;
    _gl.depthMask = static_cast<int8_t>(on);
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlRenderer::DepthFunc(unsigned func) {
    if (_gl.depthFunc == func) return;
    _gl.depthFunc = func;
    glDepthFunc(func);
}

// The one blending the game draws with: straight alpha, the picture's own alpha kept.
void GlRenderer::BlendFunc() {
    // There is a single blend function, so a flag is enough to tell that it has been set.
    if (_gl.blendFunc) return;
    _gl.blendFunc = true;
    // Alpha uses its own factors so that drawing on a solid target leaves it solid: a source alpha
    // of 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 =
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::UseProgram(unsigned program) {
    if (_gl.program == program) return;
    _gl.program = program;
    glUseProgram(program);
}

// Closes the frame and must run once per frame, or the draw calls of several frames add up.
void GlRenderer::EndFrame() {
    // Queued text quads point at pictures owned by _text, so they are drawn before _text ends its
    // own frame.
    FlushQuads();
    // Other code may change GL state between frames, so the next frame starts without assumptions.
    _gl = {};
    _text.EndFrame();
    _lastDrawCalls = _drawCalls;
    _drawCalls = 0;
}

}  // namespace platform::sdl
