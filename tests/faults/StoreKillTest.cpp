// A purchase killed half-way, on the real program: the game is killed (SIGKILL, nothing runs
// after it) while the store records the payment, or after that while the game writes its
// receipt. Either way the next start agrees with what was paid: never paid and not granted,
// nor paid twice, and no temporary file of the receipt or the record stays. And the store's
// sheet as the trace follows it, which waits for the player's answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "sdk/store/PurchaseFile.h"
#include "sdk/store/StoreSimulator.h"
#include "services/Purchases.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;
using Testing::ProgramEnd;
using Testing::ProgramOptions;
using Testing::ProgramRun;

class StoreKill : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Testing::ProgramPath()))
            FAIL() << "build the program first: " << Testing::ProgramPath();
        // The player opens the shop, presses No ads and then the store sheet's Buy.
        std::ofstream(script)
            << "60 click shopButton\n100 click buy:NoAds\n110 click storeConfirm\n";
    }
    ProgramOptions Run(std::vector<std::string> args, const std::string& name) {
        ProgramOptions options;
        args.insert(args.end(), {"--headless", "--seed", "3", "--data-dir", dir.Path().string()});
        options.args = std::move(args);
        options.outputs = outputs.Path();
        options.name = name;
        return options;
    }
    // Buys with the program held at the first fsync of a file whose path has `held`, and kills
    // it there.
    void KillWhileWriting(const std::string& held) {
        const fs::path gate = outputs.Path() / "gate";
        ProgramOptions options = Run({"--script", script.string(), "--frames", "400"}, "buy");
        options.faults = true;
        options.env.push_back({"KELVARRO_HOLD", "fsync:" + held + ":" + gate.string()});
        const ProgramRun run = Testing::StartProgram(options);
        ASSERT_TRUE(Testing::WaitForPath(run, gate.string() + ".reached"))
            << Faults::FileBytes(run.err);
        ASSERT_EQ(::kill(run.pid, SIGKILL), 0);
        const ProgramEnd end = Testing::WaitProgram(run);
        ASSERT_EQ(end.signal, SIGKILL) << Testing::Describe(end);
    }
    // A later start: whether it plays VIP (the ads removed).
    bool StartsVip(const std::string& name) {
        const ProgramRun run = Testing::StartProgram(Run({"--frames", "30", "--trace"}, name));
        const ProgramEnd end = Testing::WaitProgram(run);
        EXPECT_TRUE(end.exited && end.code == 0) << Testing::Describe(end);
        return Faults::FileBytes(run.out).find("\"vip\":true") != std::string::npos;
    }
    size_t Paid() {
        const sdk::PurchaseFile::Read record = sdk::PurchaseFile::Load(RecordPath());
        return record.purchases.size();
    }
    std::string RecordPath() const {
        return (dir.Path() / sdk::StoreSimulator::RecordFile).string();
    }
    std::string ReceiptPath() const { return (dir.Path() / Purchases::ReceiptFile).string(); }

    Testing::TempDataDir dir, outputs;
    fs::path script = outputs.Path() / "buy.script";
};

TEST_F(StoreKill, KilledAfterThePaymentTheNextStartGrantsItAndWritesTheReceipt) {
    KillWhileWriting("store_receipt.json.tmp-");
    EXPECT_EQ(Paid(), 1u);
    EXPECT_FALSE(fs::exists(ReceiptPath()));
    EXPECT_FALSE(engine::LeftoverTemporariesOf(ReceiptPath()).empty()) << "the write cut short";

    EXPECT_TRUE(StartsVip("after"));
    const sdk::PurchaseFile::Read receipt = sdk::PurchaseFile::Load(ReceiptPath());
    ASSERT_EQ(receipt.status, sdk::PurchaseFile::Read::Status::Ok);
    EXPECT_TRUE(sdk::PurchaseFile::Holds(receipt.purchases, Purchases::NoAdsProduct));
    EXPECT_TRUE(engine::LeftoverTemporariesOf(ReceiptPath()).empty());
    EXPECT_EQ(Paid(), 1u);
}

TEST_F(StoreKill, KilledWhileThePaymentIsRecordedNothingIsPaidNorGrantedAndTheNextBuyPaysOnce) {
    KillWhileWriting("purchases.json.tmp-");
    EXPECT_EQ(Paid(), 0u);
    EXPECT_FALSE(fs::exists(ReceiptPath()));

    EXPECT_FALSE(StartsVip("after"));
    EXPECT_TRUE(engine::LeftoverTemporariesOf(RecordPath()).empty());
    // Bought again, whole this time: paid once, and granted.
    const ProgramRun run =
        Testing::StartProgram(Run({"--script", script.string(), "--frames", "200"}, "again"));
    const ProgramEnd end = Testing::WaitProgram(run);
    EXPECT_TRUE(end.exited && end.code == 0) << Testing::Describe(end);
    EXPECT_EQ(Paid(), 1u);
    EXPECT_TRUE(StartsVip("last"));
}

// The trace follows the sheet, which waits for the player however long it takes: up once No
// ads is clicked, still up a minute later, down as its Cancel is pressed (the sheet answers on
// the press); then up again, and paid on Buy.
TEST_F(StoreKill, TheTraceFollowsTheSheetWhichWaitsForThePlayer) {
    std::ofstream(script) << "60 click shopButton\n100 click buy:NoAds\n3700 click storeCancel\n"
                             "3760 click buy:NoAds\n3800 click storeConfirm\n";
    const ProgramRun run = Testing::StartProgram(
        Run({"--script", script.string(), "--frames", "3860", "--trace"}, "trace"));
    const ProgramEnd end = Testing::WaitProgram(run);
    ASSERT_TRUE(end.exited && end.code == 0) << Testing::Describe(end);
    std::ifstream out(run.out);
    std::vector<std::string> shown;  // "frame: store" at each change
    for (std::string line; std::getline(out, line);) {
        const size_t at = line.find("\"store\":");
        if (at == std::string::npos) continue;
        const std::string value = line.substr(at + 8, line.find_first_of(",}", at) - at - 8);
        if (!shown.empty() && shown.back().substr(shown.back().find(": ") + 2) == value) continue;
        const std::string frame = line.substr(9, line.find(',') - 9);
        shown.push_back(frame + ": " + value);
    }
    ASSERT_EQ(shown.size(), 5u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].substr(shown[0].find(':')), ": null");
    EXPECT_EQ(shown[1], "101: \"confirm\"");
    EXPECT_EQ(shown[2], "3700: null");
    EXPECT_EQ(shown[3], "3761: \"confirm\"");
    EXPECT_EQ(shown[4], "3800: null");
    EXPECT_EQ(Paid(), 1u);
}

}  // namespace
}  // namespace Kelvarro
