#include "reporting/crash/store/CRKCrashEventLedger.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/storage/Files.h"
#include "reporting/crash/store/CRKFileManager.h"
#include "reporting/crash/store/CRKInternalReport.h"
#include "tests/support/TestEnvironment.h"

using reporting::CRKCrashEventLedger;
using reporting::CRKInternalReport;

namespace {

class CRKCrashEventLedgerTest : public testsupport::KestruneTest {
protected:
    std::string store() const { return home() + "/v3"; }
    // A crashed launch's report folder in active, its start at `started`.
    std::shared_ptr<CRKInternalReport> crashed(const std::string& session, long started) {
        const std::string path = store() + "/active/" + session;
        platform::Files::createDirectories(path, 0700);
        std::ofstream(path + "/metadata.crkrecord")
            << "{\"identity\":{\"session_id\":\"" << session << "\",\"started_at\":" << started << "}}\n";
        std::ofstream(path + "/signal.crkrecord") << "{\"signal\":{\"number\":11,\"time\":" << started + 5 << "}}\n";
        return CRKInternalReport::initWithPath(path);
    }
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
};

TEST_F(CRKCrashEventLedgerTest, ACrashIsOwedOnceWithItsLaunchsMetadataUntilTold) {
    CRKCrashEventLedger ledger(store());
    auto first = crashed("first", 1700000000);
    auto second = crashed("second", 1600000000);
    const platform::Value::Dictionary metadata{{"session_id", platform::Value("first")},
                                               {"started_at", platform::Value(1700000001)}};
    ASSERT_TRUE(ledger.keepLaunchMetadata(first->path(), metadata));
    // Kept beside the report's files, never among those packaged and sent.
    reporting::CRKFileManager files(home());
    for (const auto& entry : files.contentsOfDirectory(first->path()))
        EXPECT_EQ(entry.find("analytics"), std::string::npos) << entry;
    EXPECT_EQ(modeOf(first->path() + "/" + CRKCrashEventLedger::kLaunchMetadataFileName), 0600u);

    EXPECT_TRUE(ledger.noteCrash(*first));
    EXPECT_FALSE(ledger.noteCrash(*first)) << "found again, it is still the one crash";
    EXPECT_TRUE(ledger.noteCrash(*second));
    EXPECT_EQ(modeOf(ledger.owedPath()), 0700u);
    EXPECT_EQ(modeOf(ledger.owedPath() + "/first"), 0600u);

    // The report may go (sent, removed): what is owed stays, the earliest crash first.
    platform::Files::remove(first->path());
    const auto owed = ledger.owedCrashes();
    ASSERT_EQ(owed.size(), 2u);
    EXPECT_EQ(owed[0].session, "second");
    EXPECT_FALSE(owed[0].metadata);
    EXPECT_EQ(owed[1].session, "first");
    ASSERT_TRUE(owed[1].date);
    EXPECT_EQ(owed[1].date->timeIntervalSince1970(), 1700000000);
    EXPECT_EQ(owed[1].metadata, metadata);

    EXPECT_TRUE(ledger.markTold("first"));
    EXPECT_FALSE(ledger.markTold("first"));
    EXPECT_FALSE(ledger.markTold("never-owed"));
    EXPECT_TRUE(ledger.isTold("first"));
    ASSERT_EQ(ledger.owedCrashes().size(), 1u);
    EXPECT_EQ(ledger.owedCrashes()[0].session, "second");
}

TEST_F(CRKCrashEventLedgerTest, ATellIsRememberedWhileItsReportCanBeFoundAgain) {
    CRKCrashEventLedger ledger(store());
    auto report = crashed("back", 1700000000);
    ASSERT_TRUE(ledger.noteCrash(*report));
    ASSERT_TRUE(ledger.markTold("back"));
    // Sent back to active by a quit: found again, it is not owed again.
    ledger.tidy({"back"});
    EXPECT_FALSE(ledger.noteCrash(*report));
    EXPECT_TRUE(ledger.owedCrashes().empty());
    // Gone from active for good: nothing more is kept of it.
    ledger.tidy({});
    EXPECT_FALSE(ledger.isTold("back"));
    EXPECT_TRUE(platform::Files::listDirectory(ledger.toldPath()).empty());
}

TEST_F(CRKCrashEventLedgerTest, UnreadableOrUnsafeEntriesAreStillToldAndNeverFollowed) {
    CRKCrashEventLedger ledger(store());
    // An entry cut short or written by something else: the crash is still owed, without what it lost.
    ASSERT_TRUE(platform::Files::writeAtomically(ledger.owedPath() + "/cut", platform::Data::fromString("bpl"),
                                                 0600));
    const auto owed = ledger.owedCrashes();
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].session, "cut");
    EXPECT_FALSE(owed[0].date);
    EXPECT_FALSE(owed[0].metadata);
    // A session that is no plain name is never a path.
    EXPECT_FALSE(ledger.isOwed("../cut"));
    EXPECT_FALSE(ledger.markTold("../owed/cut"));
    EXPECT_TRUE(ledger.isOwed("cut"));
    // A report folder whose metadata file is no dictionary keeps no metadata.
    auto report = crashed("odd", 1700000000);
    ASSERT_TRUE(platform::Files::writeAtomically(
        report->path() + "/" + CRKCrashEventLedger::kLaunchMetadataFileName, platform::Data::fromString("x")));
    EXPECT_FALSE(CRKCrashEventLedger::launchMetadataOfReport(report->path()));
    EXPECT_TRUE(ledger.noteCrash(*report));
}

}  // namespace
