#pragma once
// Base of every global manager: one reachable instance per manager type, found in the loaded
// scenes or created on first use, and never handed out again once the game shuts down or the
// instance has been destroyed.
#include <mutex>
#include <string>

#include "core/TypeName.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace Kelvarro {

namespace SingletonRegistry {
// Clears every manager type's state; a new world (a test) starts from nothing.
void ResetAll();
void Add(void (*reset)());
}  // namespace SingletonRegistry

template <class T>
class Singleton : public engine::Component {
  public:
    static T* Instance() {
        if (m_ShuttingDown) {
            engine::Log::Warning("[Singleton] Instance '" + FullTypeName<T>() +
                                 "' already destroyed. Returning null.");
            return nullptr;
        }
        std::lock_guard lock(m_Lock);
        Register();
        if (!m_Instance) m_Instance = engine::FindObjectOfType<T>();
        if (!m_Instance) {
            engine::GameObject* go = engine::GameObject::Create(FullTypeName<T>() + " (Singleton)");
            m_Instance = go->AddComponent<T>();
            engine::DontDestroyOnLoad(go);
        }
        return m_Instance.Get();
    }

    // The two moments that end a manager type's life; managers do not replace them.
    // A manager that nobody asked for by Instance still ends its type here, so it must also be
    // known to the reset that gives the next world a fresh start.
    void OnApplicationQuit() final {
        Register();
        OnManagerQuit();
        m_ShuttingDown = true;
    }
    void OnDestroy() final {
        Register();
        m_ShuttingDown = true;
        OnManagerDestroyed();
    }

    static bool ShuttingDown() { return m_ShuttingDown; }

  protected:
    // For managers that must let go of something when their object goes (a worker, a file).
    virtual void OnManagerDestroyed() {}
    // For managers that must finish something before the game ends (a file being written).
    virtual void OnManagerQuit() {}

  private:
    static void Register() {
        if (m_Registered) return;
        m_Registered = true;
        SingletonRegistry::Add([] {
            m_ShuttingDown = false;
            m_Instance.Reset();
        });
    }

    static inline bool m_ShuttingDown = false;
    static inline std::recursive_mutex m_Lock;  // a manager's Awake may ask for its own Instance
    static inline engine::Ref<T> m_Instance;
    static inline bool m_Registered = false;
};

}  // namespace Kelvarro
