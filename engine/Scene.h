#pragma once
// An engine scene: a named set of root objects, loaded and unloaded as a whole.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
  public:
    const std::string& Name() const { return _name; }
    int Handle() const { return _handle; }
    bool IsLoaded() const { return _loaded; }
    int RootCount() const { return static_cast<int>(_roots.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return _roots; }

  private:
    friend class World;
    friend class DestructionSweep;
    friend class GameObject;
    friend class Transform;
    std::string _name;
    int _handle = 0;
    bool _loaded = false;
    bool _unloadPending = false;
    std::vector<std::unique_ptr<GameObject>> _roots;
};

enum class LoadSceneMode { Single, Additive };

// Builds the objects of a scene; runs when the scene's load completes.
using SceneBuilder = std::function<void(Scene&)>;

}  // namespace engine
