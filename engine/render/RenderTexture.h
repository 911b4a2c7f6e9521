#pragma once
// A picture that a camera draws into and that a mesh can show. The engine only describes it;
// the renderer keeps the pixels, keyed by the texture's identity (InstanceId), and drops them
// once the last owner lets go (it holds the texture weakly).
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class RenderTexture : public Object {
  public:
    RenderTexture(int width, int height, std::string name = "RenderTexture")
        : _width(width > 0 ? width : 1), _height(height > 0 ? height : 1), _name(std::move(name)) {}

    static std::shared_ptr<RenderTexture> Create(int width, int height,
                                                 std::string name = "RenderTexture") {
        return std::make_shared<RenderTexture>(width, height, std::move(name));
    }

    int Width() const { return _width; }
    int Height() const { return _height; }
    float Aspect() const { return static_cast<float>(_width) / static_cast<float>(_height); }
    const std::string& Name() const { return _name; }

    // What the picture is cleared to before its camera draws (transparent: only the drawing
    // shows when a mesh displays it).
    Color clearColor = Color::Clear();

    // Counts the frames in which a camera drew into it; the renderer raises it, tests and
    // tools read it.
    int64_t RenderedFrames() const { return _renderedFrames; }
    void MarkRendered() { ++_renderedFrames; }

  private:
    int _width, _height;
    std::string _name;
    int64_t _renderedFrames = 0;
};

}  // namespace engine
