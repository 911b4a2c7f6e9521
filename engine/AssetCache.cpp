/*
 * Turns a path into a usable asset or one line of refusal. A size-limited read supplies the text,
 * the caller's check judges it, and a refusal thrown inside the check goes no further than
 * CheckAsset, which returns it as a string.
 */
#include "engine/AssetCache.h"

#include "engine/AtomicFile.h"

namespace engine {

nlohmann::json AssetFile::Json() const {
    // With exceptions off, bad syntax yields a discarded value, so the refusal is worded here.
    nlohmann::json doc = nlohmann::json::parse(_text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) Refuse("is not JSON");
    return doc;
}

void AssetFile::Refuse(std::string_view where, std::string_view what) const {
    std::string line = std::string(_subject) + ": " + _path + ": ";
    if (!where.empty()) line.append(where).append(": ");
    throw AssetRefused(line.append(what));
}

std::optional<std::string> CheckAsset(const AssetFile& file,
                                      const std::function<void(const AssetFile&)>& check) {
    try {
        check(file);
        return std::nullopt;
    } catch (const AssetRefused& refused) {
        // Already begins with subject and path, unlike the errors caught below, so it goes out
        // unchanged.
        return refused.what();
    } catch (const std::exception& e) {
        // A check that meets what it did not foresee (a value of the wrong kind) still refuses
        // the file, with the file's name.
        return std::string(file.Subject()) + ": " + file.Path() + ": " + e.what();
    }
}

std::optional<std::string> LoadAsset(std::string_view subject, const std::string& path,
                                     size_t maxBytes,
                                     const std::function<void(const AssetFile&)>& check,
                                     bool* lasting) {
    ReadResult read = ReadFileLimited(path, maxBytes);
    // Set before the early return: AssetCache keeps a Missing or TooLarge refusal for good, but
    // not a Failed one.
    if (lasting) *lasting = read.status != ReadStatus::Failed;
    if (read.status != ReadStatus::Ok)
        return std::string(subject) + ": cannot open " + path + " (" +
               DescribeUnread(read, maxBytes) + ")";
    // This AssetFile is gone once CheckAsset returns, so a check must copy any text it keeps.
    return CheckAsset(AssetFile(subject, path, std::move(read.content)), check);
}

}  // namespace engine
