/*
 * Carries out the profile commands: RunProfileCommand settles the folder, refuses one with a
 * problem and hands the save path to Show or Reset. Show reads, decrypts and parses, and stops at
 * the first stage that fails. Reset gathers the save file and its leftover temporaries, takes the
 * folder lock and only then deletes. Exit code 2 marks a bad folder or verb, 1 a command that
 * could not do its work.
 */
#include "app/ProfileCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "data/Profile.h"
#include "data/Security.h"
#include "data/UserData.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/DataFolderLock.h"

namespace Kelvarro::App {

namespace {

void Say(std::FILE* stream, const std::string& line) {
    std::fputs(("kelvarro: " + line + "\n").c_str(), stream);
}

// The folder as the game would use it; nothing is created (show only reads).
std::string FolderOf(const std::string& dataDir) {
    return dataDir.empty() ? engine::Application::DataPathToUse() : dataDir;
}

// Reads and opens the save file the way the game does, without making or repairing anything.
int Show(const std::string& path) {
    const engine::ReadResult file = engine::ReadFileLimited(path, Profile::MaxSaveFileBytes);
    switch (file.status) {
        case engine::ReadStatus::Ok:
            break;
        case engine::ReadStatus::Missing:
            Say(stderr, "no save file at " + path);
            return 1;
        case engine::ReadStatus::TooLarge:
            Say(stderr, "save file " + path + " is damaged (larger than 1 MiB)");
            return 1;
        case engine::ReadStatus::Unreadable:
            Say(stderr, "cannot read save file " + path);
            return 1;
        case engine::ReadStatus::Failed:
            Say(stderr, "cannot read save file " + path + ": " + engine::DescribeReadError(file));
            return 1;
    }
    const SecurityResult plain =
        Security::Decrypt(Profile::WithoutByteOrderMark(file.content), Profile::Passphase());
    // Decrypting with a wrong key usually shows up as bad padding, so this error cannot tell
    // damage from another passphrase and the message names both.
    if (plain.error == SecurityError::BadPadding) {
        Say(stderr, "save file " + path + " is damaged or was written with another passphrase");
        return 1;
    }
    if (!plain) {
        Say(stderr, "save file " + path + " is damaged (" + ToString(plain.error) + ")");
        return 1;
    }
    const UserDataParse parsed = UserData::FromJson(plain.text);
    if (parsed.status != UserDataParse::Status::Ok) {
        Say(stderr, "save file " + path + " is damaged (no readable profile inside)");
        return 1;
    }
    // A repaired field is only a warning: the record is still printed and the result is 0. The
    // warning goes to standard error so that standard output holds nothing but the JSON.
    if (!parsed.repaired.empty())
        Say(stderr, "save file " + path + " holds " + parsed.RepairedList() +
                        " of the wrong type; shown as missing (the game repairs it to its default "
                        "when it loads the file)");
    const std::string json = parsed.record.ToJson() + "\n";
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fflush(stdout);
    return 0;
}

int Reset(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    Say(stdout, "resetting the profile in the data folder " + folder);
    std::error_code ec;
    std::vector<std::string> files = engine::LeftoverTemporariesOf(path);
    files.insert(files.begin(), path);
    // With no regular file in the list the command succeeds here, before the lock is tried.
    if (std::none_of(files.begin(), files.end(),
                     [&](const std::string& file) { return fs::is_regular_file(file, ec); })) {
        Say(stdout, "no save file at " + path + "; nothing removed");
        return 0;
    }
    // A running game would write its profile straight back.
    const engine::DataFolderLock lock(fs::path(path).parent_path().string(),
                                      "kelvarro profile reset");
    // The lock object lives until the function returns, so it covers the whole removal loop below.
    if (lock.Busy()) {
        Say(stderr, "a game is running on the data folder " + lock.Folder() +
                        "; close it before resetting its profile");
        return 1;
    }
    // Without the lock a game may be starting on the folder: nothing of it is removed.
    if (lock.GetStatus() != engine::DataFolderLock::Status::Held) {
        Say(stderr, lock.Describe() + "; nothing removed");
        return 1;
    }
    int removed = 0;
    for (const std::string& file : files) {
        // Looked at again because the list may name files that are not there, or that went away
        // since the first check; these are neither announced nor counted.
        if (!fs::is_regular_file(file, ec)) continue;
        Say(stdout, "removing " + file);
        // Flushed so that the announcement is out before the file goes and before an error line
        // about it.
        std::fflush(stdout);
        // A failure ends the command at once; files removed before it stay removed.
        if (!fs::remove(file, ec) || ec) {
            Say(stderr, "could not remove " + file + ": " + ec.message());
            return 1;
        }
        ++removed;
    }
    // Reached with zero when the files seen by the first check were gone by the time the loop came
    // to them.
    if (removed == 0) Say(stdout, "no save file at " + path + "; nothing removed");
    return 0;
}

}  // namespace

int RunProfileCommand(const std::string& verb, const std::string& dataDir) {
    const std::string folder = FolderOf(dataDir);
    if (const std::string problem = engine::Application::DataPathProblem(folder);
        !problem.empty()) {
        Say(stderr, problem);
        return 2;
    }
    // The two parts are joined as they stand; no separator is put between them.
    const std::string path = folder + Profile::SaveFile;
    if (verb == "show") return Show(path);
    if (verb == "reset") return Reset(folder, path);
    Say(stderr, "unknown profile command '" + verb + "' (use show or reset)");
    return 2;
}

}  // namespace Kelvarro::App
