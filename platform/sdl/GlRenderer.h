#pragma once
// The drawing backend: lit primitive meshes, wide lines and round particles in world space, and
// rounded, filled, textured quads and text on screen. It knows nothing of the game; the render
// system (RenderSystem.h) feeds it from the engine's components.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/UiGeometry.h"
#include "platform/sdl/GlResources.h"
#include "platform/sdl/Primitives.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/TextCache.h"

namespace platform::sdl {

// What a camera sees, in the game's convention: x right, y up, the camera looking along +z.
struct CameraView {
    engine::Matrix4 view;        // world to eye (eye looks along -z, as GL wants)
    engine::Matrix4 projection;  // eye to clip
    engine::Vector3 position;
    engine::Vector3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    bool orthographic = false;

    // A camera at `position` with `rotation`; fov in degrees (perspective) or the half height
    // in world units (orthographic).
    static CameraView Make(engine::Vector3 position, engine::Quaternion rotation, bool orthographic,
                           float fovOrHalfHeight, float aspect, float nearZ, float farZ);
    // The point on the screen (0..1 from the bottom-left) where a world point appears.
    engine::Vector3 WorldToViewport(engine::Vector3 world) const;
};

struct MeshDraw {
    PrimitiveShape shape = PrimitiveShape::Box;
    engine::Matrix4 model;
    engine::Color color;
    const Texture* texture = nullptr;
    bool textureFlipY = false;  // pictures stored top row first (text, sprites)
    float outline = 0;          // texels of white rim around what the picture shows
    bool lit = true;
};

// A line through world points with round caps and joins.
struct LineDraw {
    std::vector<engine::Vector3> points;
    float startWidth = 0.1f, endWidth = 0.1f;
    engine::Color startColor, endColor;
    bool loop = false;
};

struct ParticleDraw {
    engine::Vector3 position;
    float size = 0.1f;  // diameter in world units
    engine::Color color;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// A rectangle on screen: x, y, width and height in local units that `transform` takes to
// pixels from the bottom-left of the target (identity: they are pixels).
struct UiQuad {
    float x = 0, y = 0, width = 0, height = 0;
    engine::Affine2 transform;
    engine::Color color;
    engine::Color bottomColor;  // a vertical gradient when gradient is set
    bool gradient = false;
    float radius = 0;  // rounded corners, in local units
    const Texture* texture = nullptr;
    // Texture coordinates at the bottom-left and top-right corners.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Masking between quads through the depth buffer: Mark quads keep later Masked quads off
    // their pixels (a button's lip never shows through its translucent face).
    enum class Mask { None, Mark, Masked } mask = Mask::None;
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
    // 2 top, 3 left, turning clockwise or not.
    int fillOrigin = 0;
    bool fillClockwise = true;
};

enum class TextAlign { Left, Center, Right };

struct TextDraw {
    std::string text;
    float x = 0, y = 0, width = 0, height = 0;  // the box the text is placed in
    int pixelSize = 24;
    bool bold = false;
    engine::Color color;
    TextAlign align = TextAlign::Center;
    bool wrap = true;
    bool shadow = false;  // a soft dark copy below, for text over busy pictures
};

class GlRenderer {
  public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL context. False with a reason when a shader or the font fails.
    bool Init(std::string* error);
    void Shutdown();
    bool IsReady() const { return _ready; }

    // Where drawing goes: a render target (null: the window's framebuffer) and the pixel
    // rectangle inside it.
    void BindTarget(const RenderTarget* target, Viewport viewport);
    Viewport CurrentViewport() const { return _viewport; }
    void Clear(engine::Color color, bool clearColor = true, bool clearDepth = true);
    // Clears the whole window (the bars around the game's picture).
    void ClearWindow(engine::Color color, int drawableWidth, int drawableHeight);

    // World drawing through a camera.
    void SetCamera(const CameraView& camera);
    void DrawMesh(const MeshDraw& mesh);
    void DrawMeshes(const std::vector<MeshDraw>& meshes, bool transparent);
    void DrawLine(const LineDraw& line);
    void DrawParticles(const std::vector<ParticleDraw>& particles);
    void FlushWorld();  // submits the queued lines and particles

    // Screen drawing, in pixels of the current viewport.
    void DrawQuad(const UiQuad& quad);
    void DrawText(const TextDraw& text);
    TextCache& Text() { return _text; }

    // The pixels of the current viewport, RGBA rows from the top.
    std::vector<uint8_t> ReadPixels();
    std::vector<uint8_t> ReadPixels(Viewport area);

    // Ends a frame: caches forget what went unused.
    void EndFrame();
    int DrawCallsThisFrame() const { return _drawCalls; }
    int DrawCallsLastFrame() const { return _lastDrawCalls; }

    // On (the default), what shares a material and a picture goes to the GPU in one draw call:
    // meshes of one shape and winding as instanced copies, and runs of screen quads with the
    // same picture and masking, such as a text and its shadow. The picture is the same either
    // way; off, every mesh and quad is a call of its own (for comparison), with shaders built
    // the first time it is turned off: false (and batching still on) if they do not build.
    bool SetBatching(bool on, std::string* error = nullptr);
    bool Batching() const { return _batching; }

  private:
    bool BuildOneByOne(std::string* error);
    struct StripVertex {
        float x, y, z;
        float r, g, b, a;
        float s, t;            // position along and across the segment (world units)
        float length, radius;  // the segment's length and half width
    };
    // What one copy of an instanced mesh reads (attributes 3 to 11 of the instanced shader).
    struct MeshInstance {
        float model[16];
        float normal[9];
        float color[4];
        float lit;
    };
    // What one quad of a batch reads (attributes 1 to 8 of the instanced UI shader).
    struct UiInstance {
        float rect[4];
        float row0[3], row1[3];
        float uv[4];
        float color[4], bottomColor[4];
        float shape[4];  // half width, half height, corner radius, textured
        float fill[4];   // method, amount, origin, clockwise
    };
    // The state a quad draws with; quads in one batch share it.
    struct QuadState {
        const Texture* texture = nullptr;
        UiQuad::Mask mask = UiQuad::Mask::None;
        bool opaque = false;
        bool filled = false;
        bool operator==(const QuadState&) const = default;
    };
    // A material: one shader with only the parts its meshes or quads use, and its uniforms.
    struct MeshMaterial {
        ShaderProgram program;
        GLint viewProjection = -1, texture = -1, flipY = -1, lightDir = -1, outline = -1;
    };
    struct UiMaterial {
        ShaderProgram program;
        GLint screen = -1, texture = -1;
    };

    void PushSegment(engine::Vector3 a, engine::Vector3 b, float ra, float rb, engine::Color ca,
                     engine::Color cb);
    void SetMeshState(bool transparent);
    void UseMeshMaterial(const MeshDraw& first);
    void SetMeshPicture(const MeshDraw& mesh);
    void DrawMeshesOneByOne(const std::vector<MeshDraw>& meshes);
    void DrawMeshesBatched(const std::vector<MeshDraw>& meshes, bool transparent);
    void DrawMeshCopies(const MeshDraw& first, const MeshInstance* copies, size_t count);
    static void MeshInstanceLayout();  // attribute pointers of the bound instance buffer
    static void UiInstanceLayout();
    static MeshInstance InstanceOf(const MeshDraw& mesh);
    static UiInstance InstanceOf(const UiQuad& quad);
    static QuadState StateOf(const UiQuad& quad);
    void SetQuadState(const QuadState& state);
    void DrawQuadNow(const UiQuad& quad);
    void FlushQuads();  // draws the quads waiting in the current batch

    // What GL was last told, so that a call that would change nothing is not made: in a page
    // each one is a trip into the browser's WebGL. Only this class sets these; all is forgotten
    // at Init and at the end of each frame.
    struct GlState {
        enum Cap { Blend, DepthTest, CullFace, ScissorTest, CapCount };
        std::array<int8_t, CapCount> caps{-1, -1, -1, -1};
        int8_t depthMask = -1;
        unsigned depthFunc = 0;
        bool blendFunc = false;
        unsigned program = ~0u;
    };
    void Set(GlState::Cap cap, bool on);
    void DepthMask(bool on);
    void DepthFunc(unsigned func);
    void BlendFunc();
    void UseProgram(unsigned program);
    GlState _gl;

    bool _ready = false;
    bool _batching = true;
    ShaderProgram _meshShader, _stripShader, _uiShader;
    std::array<MeshMaterial, 3> _meshMaterials;  // colour, picture, picture with a rim
    std::array<UiMaterial, 4> _uiMaterials;      // plain, picture, filled, filled picture
    GLuint _meshInstanceVbo = 0, _uiInstanceVbo = 0, _uiInstancedVao = 0;
    // Scratch of the batched mesh drawing, kept to spare allocations every frame.
    std::vector<MeshInstance> _meshCopies;
    std::vector<size_t> _meshOrder;
    std::vector<uint8_t> _meshMirrored, _meshTaken;
    std::vector<UiInstance> _quads;  // the batch waiting to be drawn
    QuadState _quadState;
    std::array<std::unique_ptr<GpuMesh>, static_cast<size_t>(PrimitiveShape::Count)> _meshes;
    GLuint _stripVao = 0, _stripVbo = 0;
    GLuint _quadVao = 0, _quadVbo = 0;
    std::vector<StripVertex> _strip;
    CameraView _camera;
    engine::Matrix4 _viewProjection;
    Viewport _viewport;
    GLuint _framebuffer = 0;
    TextCache _text;
    int _drawCalls = 0, _lastDrawCalls = 0;
    Texture _white;

    struct MeshUniforms {
        GLint viewProjection, model, normalMatrix, color, texture, useTexture, flipY, lit, lightDir,
            outline;
    } _mu{};
    struct StripUniforms {
        GLint viewProjection;
    } _su{};
    struct UiUniforms {
        GLint rect, row0, row1, screen, uv, color, bottomColor, shape, texture, fill;
    } _uu{};
};

}  // namespace platform::sdl
