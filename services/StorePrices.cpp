#include "services/StorePrices.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Application.h"
#include "engine/AtomicFile.h"

namespace Kelvarro::StorePrices {

namespace {

using nlohmann::json;

// A price no store asks for one product: a million of the currency's units.
constexpr int64_t MaxPriceMicros = int64_t{1'000'000} * 1'000'000;

bool IsProductName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (!std::islower(c) && !std::isdigit(c) && c != '_' && c != '.') return false;
    return true;
}

bool IsCurrency(const std::string& code) {
    if (code.size() != 3) return false;
    for (unsigned char c : code)
        if (!std::isupper(c)) return false;
    return true;
}

// The products, or `error` set to the reason the file cannot be used.
std::vector<sdk::StoreProduct> Parse(const std::string& path, std::string& error) {
    const engine::ReadResult file = engine::ReadFileLimited(path, MaxFileBytes);
    if (file.status != engine::ReadStatus::Ok) {
        error = engine::DescribeUnread(file, MaxFileBytes);
        return {};
    }
    const json doc = json::parse(file.content, nullptr, false);
    if (!doc.is_object() || !doc.contains("products") || !doc["products"].is_array() ||
        doc["products"].empty()) {
        error = "must be an object with a list of products";
        return {};
    }
    std::vector<sdk::StoreProduct> products;
    std::set<std::string> names;
    for (const json& p : doc["products"]) {
        const std::string where = "product " + std::to_string(products.size() + 1);
        if (!p.is_object() || !p.contains("product") || !p["product"].is_string() ||
            !IsProductName(p["product"].get<std::string>())) {
            error = where + ": 'product' must be a name of small letters, digits and '_'";
            return {};
        }
        sdk::StoreProduct product;
        product.product = p["product"].get<std::string>();
        const std::string named = "'" + product.product + "'";
        if (!names.insert(product.product).second) {
            error = named + " is sold twice";
            return {};
        }
        if (!p.contains("price") || !p["price"].is_string() ||
            p["price"].get<std::string>().empty()) {
            error = named + ": 'price' must be the price as the player reads it";
            return {};
        }
        product.price = p["price"].get<std::string>();
        if (!p.contains("price_micros") || !p["price_micros"].is_number_integer() ||
            p["price_micros"].get<int64_t>() < 0 ||
            p["price_micros"].get<int64_t>() > MaxPriceMicros) {
            error = named + ": 'price_micros' must be a whole number of millionths, 0 or more";
            return {};
        }
        product.priceMicros = p["price_micros"].get<int64_t>();
        if (!p.contains("currency") || !p["currency"].is_string() ||
            !IsCurrency(p["currency"].get<std::string>())) {
            error = named + ": 'currency' must be a code of three capital letters (USD)";
            return {};
        }
        product.currency = p["currency"].get<std::string>();
        if (p.contains("title")) {
            if (!p["title"].is_string() || p["title"].get<std::string>().empty()) {
                error = named + ": 'title' must be the name the store's sheet shows";
                return {};
            }
            product.title = p["title"].get<std::string>();
        }
        products.push_back(std::move(product));
    }
    return products;
}

}  // namespace

std::string Path() {
    return engine::Application::AssetsPath() + "/store.json";
}

std::optional<std::string> Check(const std::string& path) {
    std::string error;
    Parse(path, error);
    if (error.empty()) return std::nullopt;
    return path + ": " + error;
}

std::optional<std::vector<sdk::StoreProduct>> Load(const std::string& path) {
    std::string error;
    std::vector<sdk::StoreProduct> products = Parse(path, error);
    if (!error.empty()) return std::nullopt;
    return products;
}

}  // namespace Kelvarro::StorePrices
