#pragma once
// Owners of GL objects: a shader program, a texture, a render target and a mesh on the GPU.
// Each frees its object when it goes, so the renderer never tracks names by hand. They need the
// GL context current and must go before it does.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/Gl.h"

namespace platform::sdl {

class ShaderProgram {
  public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links; false with the driver's log in `error`.
    bool Build(const char* vertexSource, const char* fragmentSource, std::string* error);
    void Release();
    GLuint Id() const { return _program; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(_program, name); }

  private:
    GLuint _program = 0;
};

class Texture {
  public:
    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // RGBA8 pixels, rows from the top; null leaves the contents undefined.
    void Create(int width, int height, const uint8_t* rgba, bool smooth = true);
    void Update(int width, int height, const uint8_t* rgba);
    void Release();
    GLuint Id() const { return _texture; }
    int Width() const { return _width; }
    int Height() const { return _height; }

  private:
    GLuint _texture = 0;
    int _width = 0, _height = 0;
};

// A colour texture with a depth buffer that a camera can draw into.
class RenderTarget {
  public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool Create(int width, int height);
    void Release();
    void Bind() const;
    GLuint Framebuffer() const { return _framebuffer; }
    const Texture& Color() const { return _color; }
    int Width() const { return _color.Width(); }
    int Height() const { return _color.Height(); }

  private:
    GLuint _framebuffer = 0, _depth = 0;
    Texture _color;
};

// Vertex layout of every lit mesh: position, normal, texture coordinate.
struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

class GpuMesh {
  public:
    GpuMesh() = default;
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    void Upload(const MeshData& data);
    void Draw() const;
    // Copies of the mesh, one per record in `instances`: a second vertex array reads the mesh's
    // vertices and, once per copy, the records that `layout` describes (it sets the attribute
    // pointers of the bound instance buffer, with their divisors).
    void EnableInstancing(GLuint instances, void (*layout)());
    void DrawInstanced(GLsizei copies) const;

  private:
    void BindVertexLayout() const;  // the mesh's own buffers as attributes 0 to 2
    GLuint _vao = 0, _vbo = 0, _ibo = 0, _instancedVao = 0;
    GLsizei _count = 0;
};

}  // namespace platform::sdl
