// A purchase killed half-way, on the real program: the game is killed (SIGKILL, nothing runs
// after it) while the store records the payment, or after that while the game writes its
// receipt. Either way the next start agrees with what was paid: never paid and not granted,
// nor paid twice, and no temporary file of the receipt or the record stays.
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
        std::ofstream(script) << "60 click shopButton\n100 click buy:NoAds\n110 click storeConfirm\n";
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

}  // namespace
}  // namespace Kelvarro
