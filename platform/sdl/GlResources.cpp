/*
 * Turns shader text, pixels and mesh data into GL objects, and deletes those objects when their
 * owner goes or replaces them. A stored name of 0 means that nothing is held, which is what the
 * release paths test before they delete. A render target keeps its colour picture in a texture
 * object of its own, and a mesh has one vertex array for single draws and a second for instanced
 * ones over the same buffers. Several calls leave their object bound, so drawing code must bind
 * what it needs itself.
 */
#include "platform/sdl/GlResources.h"

#include <cstddef>

namespace platform::sdl {

namespace {
// Returns 0 on failure, a name GL does not give to a shader, so callers can test the result alone.
// The log is cut to fit the fixed buffer and is dropped when `error` is null.
GLuint Compile(GLenum type, const char* source, std::string* error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error)
            *error =
                std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
                log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
    Release();
}

void ShaderProgram::Release() {
    // Zeroing the name afterwards lets the destructor follow an explicit release without deleting
    // twice.
    if (_program) glDeleteProgram(_program);
    _program = 0;
}

// The new program takes the old one's place once it has linked, so a failed build leaves the
// previous program usable. Uniform locations belong to one program and must be looked up again
// after a successful build.
bool ShaderProgram::Build(const char* vertexSource, const char* fragmentSource,
                          std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        // Nothing owns the vertex shader yet, so this early exit has to delete it.
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL keeps an attached shader alive until its program goes, so deleting both here is enough
    // for the linked and the failed case alike.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string("link: ") + log;
        glDeleteProgram(program);
        return false;
    }
    if (_program) glDeleteProgram(_program);
    _program = program;
    return true;
}

Texture::~Texture() {
    Release();
}

// The old texture is released first, so a name read from Id() earlier must be read again.
void Texture::Create(int width, int height, const uint8_t* rgba, bool smooth) {
    Release();
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // One mipmap level is supplied, while GL's default minifying filter expects a full chain;
    // without this setting the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The alignment is global GL state, so it is set before each upload rather than relying on
    // what other code left.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    _width = width;
    _height = height;
}

void Texture::Update(int width, int height, const uint8_t* rgba) {
    // Existing storage can be overwritten in place at the same size. A first call or a new size
    // goes through Create, with its default smooth filtering.
    if (!_texture || width != _width || height != _height) {
        Create(width, height, rgba);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, _texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void Texture::Release() {
    if (_texture) glDeleteTextures(1, &_texture);
    _texture = 0;
    _width = _height = 0;
}

RenderTarget::~RenderTarget() {
    Release();
}

// On failure everything made so far is released, so the size reads 0 x 0 again. Either way
// framebuffer 0 is bound on return, not the new target.
bool RenderTarget::Create(int width, int height) {
    Release();
    // Null pixels reserve storage without filling it, so the target needs a clear or a full draw
    // before it is read.
    _color.Create(width, height, nullptr);
    glGenRenderbuffers(1, &_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color.Id(), 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) Release();
    return complete;
}

void RenderTarget::Release() {
    // The framebuffer goes before its attachments, so it does not outlive what it refers to.
    if (_framebuffer) glDeleteFramebuffers(1, &_framebuffer);
    if (_depth) glDeleteRenderbuffers(1, &_depth);
    _framebuffer = _depth = 0;
    _color.Release();
}

void RenderTarget::Bind() const {
    // An empty target has the name 0, so binding it selects the default framebuffer. The viewport
    // is left as it was.
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
}

GpuMesh::~GpuMesh() {
    if (_instancedVao) glDeleteVertexArrays(1, &_instancedVao);
    if (_ibo) glDeleteBuffers(1, &_ibo);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
}

// A repeated upload keeps the buffer names and replaces their contents, so the instanced vertex
// array goes on reading the right data. Indices have 16 bits and can address at most 65536
// vertices.
void GpuMesh::Upload(const MeshData& data) {
    if (!_vao) {
        glGenVertexArrays(1, &_vao);
        glGenBuffers(1, &_vbo);
        glGenBuffers(1, &_ibo);
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the bound vertex array, so this has to follow the
    // bind of _vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    BindVertexLayout();
    glBindVertexArray(0);
    _count = static_cast<GLsizei>(data.indices.size());
}

// Records into whichever vertex array is bound, which lets it serve both. Each attribute pointer
// remembers the array buffer bound at that moment, so _vbo must be bound first. In a 32-byte
// vertex the normal starts at byte 12 and the texture coordinate at byte 24.
void GpuMesh::BindVertexLayout() const {
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, u)));
}

void GpuMesh::Draw() const {
    glBindVertexArray(_vao);
    glDrawElements(GL_TRIANGLES, _count, GL_UNSIGNED_SHORT, nullptr);
}

void GpuMesh::EnableInstancing(GLuint instances, void (*layout)()) {
    // Without an earlier Upload there are no mesh buffers to describe.
    if (!_vao) return;
    if (!_instancedVao) glGenVertexArrays(1, &_instancedVao);
    glBindVertexArray(_instancedVao);
    BindVertexLayout();
    // The instance buffer is bound after the mesh's pointers are recorded, so `layout` reads from
    // it while attributes 0 to 2 keep the mesh. `layout` must leave those three alone.
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    layout();
    glBindVertexArray(0);
}

// Needs Upload and then EnableInstancing first, because it draws from the second vertex array.
void GpuMesh::DrawInstanced(GLsizei copies) const {
    glBindVertexArray(_instancedVao);
    glDrawElementsInstanced(GL_TRIANGLES, _count, GL_UNSIGNED_SHORT, nullptr, copies);
}

}  // namespace platform::sdl
