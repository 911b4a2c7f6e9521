#include "core/EventManager.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"

namespace Kelvarro {

const char* ToString(EventType type) {
    static constexpr const char* names[EventTypeCount] = {
        "IapPurchased",         "ProfileReloaded",        "CharacterSkinChanged", "ThemeChanged",
        "CoinAmountChanged",    "KeyAmountChanged",       "LevelComplete",        "RestartLevel",
        "VipChanged",           "ConfigsLoaded",          "AvaibleItem",          "NewItem",
        "LevelPregressChanged", "ShowBackgroundGameplay", "BuyCharacter"};
    const int index = static_cast<int>(type);
    return index >= 0 && index < EventTypeCount ? names[index] : "Unknown";
}

EventManager::EventManager() {
    _actions.reserve(EventTypeCount);
}

void EventManager::Awake() {
    EnsureSlots();
}

// The slots come with the component's creation; a subscription that arrives before it (a
// component added to an inactive object that was never woken) gets them made on the spot
// rather than being lost.
void EventManager::EnsureSlots() {
    while (static_cast<int>(_actions.size()) < EventTypeCount) _actions.emplace_back();
}

std::optional<std::vector<EventListener>>* EventManager::Slot(EventType type) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= EventTypeCount) {
        engine::Log::Error("[EventManager] no listener slot for event type " +
                           std::to_string(index));
        return nullptr;
    }
    EnsureSlots();
    return &_actions[static_cast<size_t>(index)];
}

void EventManager::Subscribe(EventType type, EventListener action) {
    auto* slot = Slot(type);
    if (!slot) return;
    if (!*slot) {
        slot->emplace(1, action);
        return;
    }
    if (std::find((*slot)->begin(), (*slot)->end(), action) != (*slot)->end()) return;
    (*slot)->push_back(action);
}

void EventManager::Unsubscribe(EventType type, EventListener action) {
    auto* slot = Slot(type);
    if (!slot || !*slot) return;
    auto& listeners = **slot;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), action), listeners.end());
    if (listeners.empty()) slot->reset();
}

int EventManager::ListenerCount(EventType type) const {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(_actions.size())) return 0;
    const auto& slot = _actions[static_cast<size_t>(index)];
    return slot ? static_cast<int>(slot->size()) : 0;
}

void EventManager::Annouce(EventType type, std::any data) {
    _events.push_back(Event{type, std::move(data)});
}

void EventManager::Update() {
    Dispatch();
}

void EventManager::Dispatch() {
    if (_events.empty()) return;
    const Event event = std::move(_events.front());
    _events.pop_front();
    const int index = static_cast<int>(event.type);
    if (index < 0 || index >= static_cast<int>(_actions.size())) return;
    const auto& slot = _actions[static_cast<size_t>(index)];
    if (!slot) return;
    // Listeners that subscribe or unsubscribe during this delivery change the next one, not
    // this one; a listener that throws ends the delivery and the event is gone.
    const std::vector<EventListener> listeners = *slot;
    for (const EventListener& listener : listeners) listener(event.data);
}

}  // namespace Kelvarro
