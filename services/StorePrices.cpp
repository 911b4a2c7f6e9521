/*
 * Reads a JSON price list into store products, and refuses the whole list at the first entry that
 * is wrong. Read does the checking and is handed to the cache in Lists. Check asks that cache for
 * the refusal, Load for the products, so both judge a path by the same rules.
 */
#include "services/StorePrices.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Application.h"
#include "engine/AssetCache.h"

namespace Kelvarro::StorePrices {

namespace {

using nlohmann::json;

// A price no store asks for one product: a million of the currency's units.
constexpr int64_t MaxPriceMicros = int64_t{1'000'000} * 1'000'000;

// Takes 1 to 64 characters: "no_ads" passes, "No_Ads" fails on its capitals. The characters are
// unsigned because the cctype functions are undefined for negative values.
bool IsProductName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (!std::islower(c) && !std::isdigit(c) && c != '_' && c != '.') return false;
    return true;
}

// "USD" passes; "usd" and "US" do not. Just the form is checked, not whether such a currency
// exists.
bool IsCurrency(const std::string& code) {
    if (code.size() != 3) return false;
    for (unsigned char c : code)
        if (!std::isupper(c)) return false;
    return true;
}

// The products of a list that can work; refuses (engine::AssetRefused) one that cannot.
std::vector<sdk::StoreProduct> Read(const engine::AssetFile& file) {
    // Not file.Json(): a text that is no JSON is refused as any other list that is not one.
    const json doc = json::parse(file.Text(), nullptr, false);
    // The order of the tests matters: reading a missing key of a const json is undefined, so
    // contains comes before each [] here and below. The checks also count on Refuse throwing, as
    // the code after them uses the values untested.
    if (!doc.is_object() || !doc.contains("products") || !doc["products"].is_array() ||
        doc["products"].empty())
        file.Refuse("must be an object with a list of products");
    std::vector<sdk::StoreProduct> products;
    std::set<std::string> names;
    for (const json& p : doc["products"]) {
        // Counts from 1: after two accepted products the next is "product 3". Once the name is
        // known, messages use it instead.
        const std::string where = "product " + std::to_string(products.size() + 1);
        if (!p.is_object() || !p.contains("product") || !p["product"].is_string() ||
            !IsProductName(p["product"].get<std::string>()))
            file.Refuse(where, "'product' must be a name of small letters, digits and '_'");
        sdk::StoreProduct product;
        product.product = p["product"].get<std::string>();
        const std::string named = "'" + product.product + "'";
        // The set's insert reports false when the name is there already.
        if (!names.insert(product.product).second) file.Refuse(named + " is sold twice");
        if (!p.contains("price") || !p["price"].is_string() ||
            p["price"].get<std::string>().empty())
            file.Refuse(named, "'price' must be the price as the player reads it");
        product.price = p["price"].get<std::string>();
        // For a price of 1.99 the list must say 1990000; a number with a fraction is no integer
        // and is refused. Both ends, 0 and MaxPriceMicros, are allowed.
        if (!p.contains("price_micros") || !p["price_micros"].is_number_integer() ||
            p["price_micros"].get<int64_t>() < 0 ||
            p["price_micros"].get<int64_t>() > MaxPriceMicros)
            file.Refuse(named, "'price_micros' must be a whole number of millionths, 0 or more");
        product.priceMicros = p["price_micros"].get<int64_t>();
        if (!p.contains("currency") || !p["currency"].is_string() ||
            !IsCurrency(p["currency"].get<std::string>()))
            file.Refuse(named, "'currency' must be a code of three capital letters (USD)");
        product.currency = p["currency"].get<std::string>();
        // The title is optional, but one that is given may not be empty.
        if (p.contains("title")) {
            if (!p["title"].is_string() || p["title"].get<std::string>().empty())
                file.Refuse(named, "'title' must be the name the store's sheet shows");
            product.title = p["title"].get<std::string>();
        }
        products.push_back(std::move(product));
    }
    return products;
}

engine::AssetCache<std::vector<sdk::StoreProduct>>& Lists() {
    // Built at the first call and shared by all later ones, so what was read for a path outlives
    // the call.
    static engine::AssetCache<std::vector<sdk::StoreProduct>> lists("store", MaxFileBytes, Read);
    return lists;
}

}  // namespace

std::string Path() {
    return engine::Application::AssetsPath() + "/store.json";
}

std::optional<std::string> Check(const std::string& path) {
    return Lists().Refusal(path);
}

std::optional<std::vector<sdk::StoreProduct>> Load(const std::string& path) {
    try {
        return Lists().Get(path);
    } catch (const engine::AssetRefused&) {
        // Just a refusal becomes "none"; any other exception goes on to the caller. Check gives
        // the reason for the refusal.
        return std::nullopt;
    }
}

}  // namespace Kelvarro::StorePrices
