/*
 * Entries are marked as stopped at once but removed separately, which lets sequences start and
 * stop others, or themselves, while being resumed.
 */
#pragma once
// Owns the started sequences and resumes them in the sequences stage.
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"
#include "engine/sequence/Sequence.h"

namespace engine {

class SequenceSystem : public System {
  public:
    SequenceId Start(Component& owner, Sequence sequence);
    bool IsRunning(SequenceId id) const;
    void Stop(SequenceId id);
    void StopAll(const Component& owner);
    size_t RunningCount() const;

    unsigned Stages() const override { return StageBit(Stage::Sequences); }
    void OnStage(Stage stage, World& world) override;
    void OnWorldShutdown(World& world) override;

  private:
    struct Entry {
        SequenceId id;
        Sequence::Handle handle;
        Ref<const Component> owner;
        bool stopped = false;
        bool running = false;  // inside its own resume
    };
    bool Due(const Entry& e, const TimeState& time) const;
    void Resume(Entry& e);
    void Sweep();

    // Held by pointer so that an Entry stays in place when the vector grows during its own resume.
    std::vector<std::unique_ptr<Entry>> _entries;
    SequenceId _nextId = 1;
    // True while OnStage loops; Start, Stop and StopAll then leave the sweeping to it.
    bool _stepping = false;
};

}  // namespace engine
