#pragma once
// The profile's record, and the plain text inside the save file: one compact JSON object with
// the members below, in this order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarro {

struct UserDataParse;

struct UserData {
    // Zero, no text and no list: what a member missing from a save file reads as. The load's
    // repairs turn such a record into a valid one; NewRecord gives the values of a first start.
    int32_t nCoins = 0;
    int32_t level = 0;
    int32_t playCount = 0;
    int32_t nTablets = 0;
    std::string firstTime;
    std::optional<std::vector<std::string>> skins;
    int32_t currentSkin = 0;

    bool operator==(const UserData&) const = default;

    // Coins 0, level 1, play count 0, tablets 1, no first time, an empty skin list, skin 0.
    static UserData NewRecord();

    std::string ToJson() const;

    static UserDataParse FromJson(std::string_view text);
};

struct UserDataParse {
    enum class Status { Ok, Empty, Invalid };
    Status status = Status::Invalid;
    UserData record;  // meaningful when Ok
    // Members of the wrong type, in record order, that read as missing (see FromJson).
    std::vector<std::string> repaired;
    // Their names for a line of text: "nCoins, skins".
    std::string RepairedList() const;
};

}  // namespace Kelvarro
