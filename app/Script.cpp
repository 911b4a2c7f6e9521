/*
 * Reads timed commands from text and plays them into the world's input queue. Parse splits each
 * line into words, reads the frame and leaves the rest to ParseCommand; the constructor sorts the
 * events by frame. BeforeFrame walks them with `_next`, which marks the first event not yet
 * played, and Add relies on the same order. Keys and clicks are pressed at once, and their
 * releases wait in `_pending` for a later frame.
 */
#include "app/Script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/CommandLine.h"
#include "content/Content.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Kelvarro {

namespace {

bool ParseFrame(const std::string& text, int64_t* frame) {
    // Fifteen digits always fit in an int64_t, so the stoll below cannot throw for overflow.
    if (text.empty() || text.size() > 15) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *frame = std::stoll(text);
    return *frame >= 1;
}

bool ParseFraction(const std::string& text, float* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // The end pointer catches trailing text: "0.5x" stops at the x. isfinite is needed for "nan",
    // which strtof accepts and which passes both range tests because its comparisons are false.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || v > 1) return false;
    *value = v;
    return true;
}

bool ParseKey(std::string name, engine::KeyCode* key) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    using engine::KeyCode;
    if (name == "escape")
        *key = KeyCode::Escape;
    else if (name == "space")
        *key = KeyCode::Space;
    else if (name == "f12")
        *key = KeyCode::F12;
    else if (name == "return")
        *key = KeyCode::Return;
    else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        // The key list keeps R ahead of the other letters.
        if (name[0] == 'r')
            *key = KeyCode::R;
        else {
            int index = name[0] - 'a';
            // With R out of the alphabetical run, letters after it move down by one: q is A + 16
            // and s is A + 17.
            if (name[0] > 'r') --index;
            *key = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + index);
        }
    } else
        return false;
    return true;
}

// Searches depth first, a parent before its children. An inactive object hides its whole subtree;
// one with the right name but no RectTransform is passed over, though its children are still
// searched.
engine::GameObject* FindActive(engine::GameObject& object, const std::string& name) {
    if (!object.ActiveInHierarchy()) return nullptr;
    if (object.Name() == name && object.GetComponent<engine::RectTransform>()) return &object;
    for (auto& child : object.GetTransform().Children())
        if (engine::GameObject* found = FindActive(*child, name)) return found;
    return nullptr;
}

engine::GameObject* FindUiObject(engine::World& world, const std::string& name) {
    auto search = [&](engine::Scene& scene) -> engine::GameObject* {
        for (engine::GameObject* root : scene.GetRootGameObjects())
            if (engine::GameObject* found = FindActive(*root, name)) return found;
        return nullptr;
    };
    // The first match wins: scenes in index order, then the objects kept across loads.
    for (int i = 0; i < world.SceneCount(); ++i)
        if (engine::GameObject* found = search(*world.GetSceneAt(i))) return found;
    return search(world.DontDestroyOnLoadScene());
}

}  // namespace

// The script's y runs against the pixels' y: (0.5, 0.25) on a 540 by 960 screen becomes (270,
// 720).
engine::Vector2 ScriptPointToPixels(engine::Vector2 f, int width, int height) {
    return {f.x * static_cast<float>(width), (1 - f.y) * static_cast<float>(height)};
}

// `first` is the index of the verb: 1 in a script file, where the frame number leads, and 0 for a
// control line. On an error `*e` may be partly filled, so the caller must discard it.
std::optional<std::string> Script::ParseCommand(const std::vector<std::string>& w, size_t first,
                                                Event* e) {
    if (w.size() <= first) return "an event is missing after the frame";
    const std::string& verb = w[first];
    const size_t args = w.size() - first - 1;
    if (verb == "down" || verb == "move" || verb == "up") {
        e->kind = verb == "down" ? Kind::Down : verb == "move" ? Kind::Move : Kind::Up;
        if (args != 2) return verb + " takes x and y, fractions of the screen";
        if (!ParseFraction(w[first + 1], &e->at.x) || !ParseFraction(w[first + 2], &e->at.y))
            return "x and y must be numbers from 0 to 1";
    } else if (verb == "key") {
        e->kind = Kind::Key;
        if (args != 1) return "key takes one key name";
        if (!ParseKey(w[first + 1], &e->key))
            return "unknown key " + QuoteToken(w[first + 1]) +
                   " (escape, space, f12, return or a letter)";
    } else if (verb == "click") {
        e->kind = Kind::Click;
        if (args != 1) return "click takes the name of one button";
        const std::vector<std::string> names = Content::ButtonNames();
        // A misspelt button fails here, before anything is played. Whether the button is on screen
        // is only known when the click comes due.
        if (std::find(names.begin(), names.end(), w[first + 1]) == names.end()) {
            std::string known;
            for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
            return "no button " + QuoteToken(w[first + 1]) + " in the game (" + known + ")";
        }
        e->name = w[first + 1];
    } else {
        return "unknown event " + QuoteToken(verb) + " (down, move, up, key or click)";
    }
    return std::nullopt;
}

std::vector<std::string> Script::Words(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    return w;
}

std::unique_ptr<Script> Script::Parse(std::istream& in, std::string* error) {
    std::vector<Event> events;
    std::string text;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) -> std::unique_ptr<Script> {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
        return nullptr;
    };
    while (std::getline(in, text)) {
        ++lineNumber;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::vector<std::string> w = Words(text);
        // Words never yields an empty word, so the first character of w[0] can be read without a
        // check.
        if (w.empty() || w[0][0] == '#') continue;

        Event e;
        e.line = lineNumber;
        if (!ParseFrame(w[0], &e.frame))
            return fail(QuoteToken(w[0]) + " is not a frame number (1 or more)");
        if (auto why = ParseCommand(w, 1, &e)) return fail(*why);
        events.push_back(std::move(e));
    }
    // getline also stops on a read error; without this test a script cut short would play as if it
    // were whole.
    if (in.bad()) return fail("the script could not be read");
    return std::make_unique<Script>(std::move(events));
}

std::unique_ptr<Script> Script::Load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot open the script " + QuoteToken(path, 160);
        return nullptr;
    }
    std::string why;
    auto script = Parse(in, &why);
    if (!script && error) *error = QuoteToken(path, 160) + ": " + why;
    return script;
}

Script::Script(std::vector<Event> events, std::string source)
    : _events(std::move(events)), _source(std::move(source)) {
    // BeforeFrame stops at the first event still to come, so the list must be in frame order. The
    // stable sort keeps events of one frame as written, so a down stays ahead of its up.
    std::stable_sort(_events.begin(), _events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
}

void Script::Add(Event event) {
    // What has been played goes, so that a long run of commands (a bot's, through the pipe) keeps
    // only those still to come.
    _events.erase(_events.begin(), _events.begin() + static_cast<std::ptrdiff_t>(_next));
    _next = 0;
    // Events come for the frames still to run, in order: where they go keeps the order by frame.
    const auto at = std::upper_bound(_events.begin(), _events.end(), event.frame,
                                     [](int64_t frame, const Event& e) { return frame < e.frame; });
    // upper_bound places the event after those of the same frame: adding frame 5 to 4, 5, 5, 7
    // puts it just before 7, so commands play in the order they were added.
    _events.insert(at, std::move(event));
}

// Pushes the releases that are due, in the order of their presses, then removes exactly those by
// the same test.
void Script::Release(engine::World& world, int64_t frame) {
    auto due = [frame](const Pending& p) { return p.frame <= frame; };
    for (const Pending& p : _pending) {
        if (!due(p)) continue;
        engine::InputEvent e{};
        if (p.pointer) {
            e.kind = engine::InputEvent::Kind::PointerUp;
            e.position = p.pixels;
        } else {
            e.kind = engine::InputEvent::Kind::KeyUp;
            e.key = p.key;
        }
        world.GetInput().Push(e);
    }
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(), due), _pending.end());
}

void Script::BeforeFrame(engine::World& world, int64_t frame) {
    // Old releases go first, so clicks on two successive frames arrive as down, up, down and the
    // first press is lifted before the second begins.
    Release(world, frame);
    int width = world.ScreenWidth(), height = world.ScreenHeight();
    engine::InputState& input = world.GetInput();
    for (; _next < _events.size() && _events[_next].frame <= frame; ++_next) {
        const Event& s = _events[_next];
        engine::InputEvent e{};
        switch (s.kind) {
            case Kind::Down:
            case Kind::Move:
            case Kind::Up:
                e.kind = s.kind == Kind::Down   ? engine::InputEvent::Kind::PointerDown
                         : s.kind == Kind::Move ? engine::InputEvent::Kind::PointerMove
                                                : engine::InputEvent::Kind::PointerUp;
                e.position = ScriptPointToPixels(s.at, width, height);
                input.Push(e);
                break;
            case Kind::Key:
                e.kind = engine::InputEvent::Kind::KeyDown;
                e.key = s.key;
                input.Push(e);
                // The release waits for the next frame, so a key pressed on frame 10 is down for
                // that frame's tick and goes up before the tick of frame 11.
                _pending.push_back({frame + 1, false, {}, s.key});
                break;
            case Kind::Click: {
                engine::GameObject* target = FindUiObject(world, s.name);
                engine::UiRect rect;
                if (target) rect = engine::UiSystem::Of(world).ScreenRect(world, *target);
                // An object without any area counts as a miss too. The event is spent either way:
                // the loop moves on and does not try it again.
                if (!target || rect.Width() <= 0 || rect.Height() <= 0) {
                    // The first ones are kept to look at; a bot that presses a button that
                    // is not there all day long would fill memory with the rest.
                    if (_misses.size() < MostMissesKept)
                        _misses.push_back("frame " + std::to_string(frame) + ": " + s.name);
                    std::fprintf(stderr, "kelvarro: %s %d: no UI object '%s' on frame %lld\n",
                                 _source.c_str(), s.line, s.name.c_str(),
                                 static_cast<long long>(frame));
                    break;
                }
                e.kind = engine::InputEvent::Kind::PointerDown;
                e.position = rect.Center();
                input.Push(e);
                // The point is stored now, so the release lands where the press did even if the
                // button has moved or gone by then.
                _pending.push_back({frame + 1, true, rect.Center(), engine::KeyCode::None});
                break;
            }
        }
    }
}

}  // namespace Kelvarro
