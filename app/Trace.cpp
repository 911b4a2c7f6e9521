/*
 * Keeps a process-wide list of named readers and turns one reading of them all into a line of
 * JSON. Sample remembers its last reading and returns nothing when the new one is equal; Line
 * always answers and leaves that memory alone.
 */
#include "app/Trace.h"

namespace Kelvarro {

namespace {
struct Key {
    std::string name;
    Trace::Reader read;
};
std::vector<Key>& Keys() {
    static std::vector<Key> keys;
    return keys;
}
nlohmann::ordered_json& Last() {
    static nlohmann::ordered_json last;
    return last;
}
}  // namespace

void Trace::AddKey(std::string name, Reader read) {
    for (auto& k : Keys())
        if (k.name == name) {
            // Replacing the reader in place keeps the key's position in the line.
            k.read = std::move(read);
            return;
        }
    Keys().push_back({std::move(name), std::move(read)});
}

void Trace::Clear() {
    Keys().clear();
    Last() = nlohmann::ordered_json();
}

std::vector<std::string> Trace::KeyNames() {
    std::vector<std::string> out;
    for (auto& k : Keys()) out.push_back(k.name);
    return out;
}

namespace {
nlohmann::ordered_json Values() {
    nlohmann::ordered_json values;
    // A key with an empty reader still appears, as null.
    for (auto& k : Keys()) values[k.name] = k.read ? k.read() : nlohmann::json();
    return values;
}

std::string Dump(const nlohmann::ordered_json& values, int64_t frame, double gameTime,
                 float realTime) {
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line["time"] = gameTime;
    line["realtime"] = realTime;
    for (auto& [name, value] : values.items()) line[name] = value;
    return line.dump();
}
}  // namespace

std::optional<std::string> Trace::Sample(int64_t frame, double gameTime, float realTime) {
    nlohmann::ordered_json values = Values();
    // Compared before Dump adds frame and times, which would otherwise make nearly every frame
    // look changed.
    if (values == Last()) return std::nullopt;
    Last() = values;
    return Dump(values, frame, gameTime, realTime);
}

std::string Trace::Line(int64_t frame, double gameTime, float realTime) {
    return Dump(Values(), frame, gameTime, realTime);
}

}  // namespace Kelvarro
