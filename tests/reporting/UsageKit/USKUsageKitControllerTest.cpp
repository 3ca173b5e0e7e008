/*
 * Exercises the controller that records analytics events on disk, rotates full logs into packages
 * and sends them, by driving it against a private root folder under the test's home. Events go
 * through the controller's queue, so each test drains it (settle) before it looks at the disk. A
 * log is read back as lines of millisecond stamp, type, JSON length and JSON, with the launch's
 * metadata line first. A rotated log becomes a .multipartmime package named after its boundary,
 * which is what packages() reads. Crash events, the quit, collection being off, outcome logging,
 * process activities, purchase forwarding and the public facade are each checked against those
 * files.
 */
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/base/Quit.h"
#include "platform/base/Strings.h"
#include "reporting/core/RKTIdentifiers.h"
#include "reporting/UsageKit/USKSettings.h"
#include "reporting/UsageKit/USKUsageKitController.h"
#include "reporting/UsageKit/events/USKCrashMetadata.h"
#include "reporting/UsageKit/events/USKEvent.h"
#include "reporting/UsageKit/events/USKJSON.h"
#include "reporting/UsageKit/events/USKMetadata.h"
#include "reporting/UsageKit/events/USKTimer.h"
#include "reporting/UsageKit/log/USKFileUtils.h"
#include "tests/reporting/UsageKit/UsageKitTestSupport.h"
#include "tests/support/LoopbackServer.h"

using platform::Value;
using reporting::USKUsageKitController;

namespace {

// Holds one controller per test; a test that plays a second launch resets it and the shared
// ReportKit state, then starts again on the same root.
class USKControllerTest : public usktest::UsageKitTest {
protected:
    void TearDown() override {
        // Pending queue work runs while the controller still exists; only then is it released and
        // the base teardown run.
        if (controller) drain(controller->eventQueue());
        controller.reset();
        UsageKitTest::TearDown();
    }
    // Marks the launch as not the first, builds a controller with no beta token on home()/root,
    // and applies settings only when some are given. The closing settle lets the launch's own
    // lines (metadata and app_launched) reach the log before the test goes on.
    void start(std::optional<Value::Dictionary> settings = std::nullopt) {
        notFirstLaunch();
        controller =
            USKUsageKitController::controllerWithBetaToken_rootDirectory(std::nullopt, home() + "/root");
        if (settings) controller->initializeSettingsIfNeededWithReportKitSettings(settings);
        settle();
    }
    void settle() { drain(controller->eventQueue()); }
    // For answers that arrive over a socket: settles until the condition holds (bounded, real time).
    template <typename Condition>
    bool settleUntil(Condition condition) {
        // Real time rather than the test clock, because socket answers are not moved along by
        // advance(); the bound keeps a stuck upload from hanging the test, and a timeout returns
        // false for the caller to judge.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            settle();
            if (condition()) return true;
            // Gives the server and upload threads a chance to run between drains.
            std::this_thread::yield();
        }
        return false;
    }
    std::string events() const { return home() + "/root/events"; }
    // Every package in the folder, read as the service would: boundary -> lines.
    std::map<std::string, usktest::ParsedLog> packages() const {
        std::map<std::string, usktest::ParsedLog> out;
        // A package whose parse fails is reported as a test failure and left out of the map, so
        // callers see only readable ones.
        for (const auto& path : usktest::filesWithExtension(events(), "multipartmime")) {
            const std::string boundary = platform::Files::lastPathComponent(path).substr(0, 36);
            const auto package = usktest::readPackage(usktest::readText(path), boundary);
            EXPECT_TRUE(package) << path;
            if (package) out[boundary] = package->log;
        }
        return out;
    }
    void log(const std::shared_ptr<reporting::USKEvent>& event) { controller->logEvent(event); }
    static std::shared_ptr<reporting::USKCustomEvent> custom(const std::string& name) {
        return std::make_shared<reporting::USKCustomEvent>(name, Value::Dictionary{{"n", Value(1)}});
    }
    // Grows the current log to exactly `size` bytes.
    void padCurrentLog(size_t size) {
        const std::string path = controller->currentLogURL();
        const size_t have = platform::Files::fileSize(path).value_or(0);
        // Checked first because size - have is unsigned and would wrap if the log were already
        // larger.
        ASSERT_LE(have, size);
        // O_APPEND puts the padding after the controller's last line; O_CREAT covers a log not yet
        // on disk.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        // A line of its own, so that the log still reads line by line.
        std::string padding;
        // Each k adds one byte to the JSON and to the line, except when the length field gains a
        // digit. For example, k = 0 gives an 8-byte JSON and a 21-byte line, k = 1 gives 22 bytes,
        // and k = 2 gives a 10-byte JSON with a two-digit length and 24 bytes. So no padding is
        // shorter than 21 bytes and a gap of 23 cannot be hit exactly; the assertion after the
        // loop reports such a miss. A gap of zero leaves the padding empty.
        for (size_t k = 0; padding.size() < size - have; ++k) {
            const std::string json = "{\"p\":\"" + std::string(k, 'p') + "\"}";
            padding = "1\tpadding\t" + std::to_string(json.size()) + "\t" + json + "\n";
        }
        ASSERT_EQ(padding.size(), size - have);
        ASSERT_EQ(::write(fd, padding.data(), padding.size()), static_cast<ssize_t>(padding.size()));
        ::close(fd);
    }
    std::shared_ptr<USKUsageKitController> controller;
};

// Checks the exact bytes of a fresh log against what the controller would produce for the same
// metadata.
TEST_F(USKControllerTest, AFreshLogStartsWithTheMetadataLineThenOneLinePerEvent) {
    start();
    auto event = custom("golden");
    log(event);
    settle();
    const auto parsed = usktest::parseLog(usktest::readText(controller->currentLogURL()));
    ASSERT_FALSE(parsed.malformed || parsed.tornLastLine);
    ASSERT_EQ(parsed.lines.size(), 3u);  // metadata, app_launched, golden
    // The metadata is rebuilt with start time 1800000000 s, the same moment the first line's stamp
    // shows as 1800000000000 ms, so its JSON must match the line byte for byte.
    const auto metadata = *controller->metadata()->dictionaryRepresentationWithStartTime(1800000000);
    EXPECT_EQ(parsed.lines[0].milliseconds, 1800000000000ull);
    EXPECT_EQ(parsed.lines[0].type, "metadata");
    EXPECT_EQ(parsed.lines[0].json, reporting::USKJSONString(Value(metadata)));
    EXPECT_EQ(parsed.lines[0].length, parsed.lines[0].json.size());
    EXPECT_EQ(parsed.lines[1].type, "app_launched");
    // The expected text gives the keys in lexical order; the byte comparison below holds only if
    // the controller writes them that way too.
    const std::string json = "{\"custom_attributes\":{\"n\":1},\"custom_type\":\"golden\",\"eventId\":\"" +
                             event->identifier() + "\"}";
    EXPECT_EQ(parsed.lines[2].milliseconds, 1800000000000ull);
    EXPECT_EQ(parsed.lines[2].type, "custom");
    EXPECT_EQ(parsed.lines[2].length, json.size());
    EXPECT_EQ(parsed.lines[2].json, json);
    // The raw tail pins the line format itself: stamp, type, length and JSON separated by tabs,
    // ending in a newline.
    EXPECT_TRUE(
        platform::hasSuffix(usktest::readText(controller->currentLogURL()),
                            platform::format("1800000000000\tcustom\t%zu\t", json.size()) + json + "\n"));
}

TEST_F(USKControllerTest, ALogAboveTheLimitIsRotatedByTheNextEventWhichStillGoesToIt) {
    start();
    // Exactly 8000 bytes, which is at the limit and not above it.
    padCurrentLog(8000);
    auto atLimit = custom("at-limit");
    log(atLimit);
    settle();
    EXPECT_TRUE(packages().empty());  // 8000 bytes is not above the limit

    const std::string oldLog = controller->currentLogURL();
    // The at-limit event was appended to this log, so it is now above the limit and the next event
    // rotates it.
    ASSERT_GT(platform::Files::fileSize(oldLog).value_or(0), 8000u);
    auto rotating = custom("rotating");
    // Rotation happens after this event is written, so it is the old log's last line and not the
    // new log's first.
    log(rotating);
    auto next = custom("next");
    log(next);
    settle();
    EXPECT_NE(controller->currentLogURL(), oldLog);
    EXPECT_FALSE(platform::Files::exists(oldLog));
    auto sent = packages();
    ASSERT_EQ(sent.size(), 1u);
    // The package's boundary is the rotated log's base name.
    EXPECT_EQ(sent.begin()->first, reporting::USKFileUtils::baseName(oldLog));  // named after its log
    const auto& last = sent.begin()->second.lines.back();
    EXPECT_EQ(last.object.at("eventId"), Value(rotating->identifier()));
    const auto current = usktest::parseLog(usktest::readText(controller->currentLogURL()));
    // The new log holds only its metadata and the following event; no second app_launched line is
    // written on rotation.
    ASSERT_EQ(current.lines.size(), 2u);
    EXPECT_EQ(current.lines[0].type, "metadata");
    EXPECT_EQ(current.lines[1].object.at("eventId"), Value(next->identifier()));
}

TEST_F(USKControllerTest, ALogWhoseCompressionFailsIsKeptForALaterRun) {
    start();
    const std::string oldLog = controller->currentLogURL();
    // The compressed copy cannot be written: a folder stands where its temporary file would go.
    const std::string blocked = reporting::USKFileUtils::replacingExtension(oldLog, "gz") + ".tmp";
    ASSERT_TRUE(platform::Files::createDirectories(blocked, 0700));
    // One byte above the 8000 limit, so the next event triggers rotation.
    padCurrentLog(8001);
    log(custom("rotating"));
    settle();
    // A failed compression still starts a new log, but it yields no package, and the old log stays
    // on disk with its last event intact.
    EXPECT_NE(controller->currentLogURL(), oldLog);
    EXPECT_TRUE(packages().empty());
    ASSERT_TRUE(platform::Files::exists(oldLog));
    const auto kept = usktest::parseLog(usktest::readText(oldLog));
    ASSERT_FALSE(kept.lines.empty());
    EXPECT_EQ(kept.lines.back().type, "custom");
}

TEST_F(USKControllerTest, FlushEventsRotateASmallLogAndTheTimerOnlyALargeOne) {
    testsupport::LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.setDefaultAnswer({202, {}, "", 0});
    // A 1000-byte limit and a 60 s flush interval make both the timer and the size check easy to
    // reach.
    start(Value::Dictionary{{"analytics", Value::Dictionary{{"url", Value(server.url("/spi/v2/events"))},
                                                            {"flush_interval_secs", Value(60)},
                                                            {"max_byte_size_per_file", Value(1000)}}}});
    ASSERT_TRUE(controller->flushTimer());
    EXPECT_EQ(controller->flushTimer()->tolerance(), 6.0);
    const size_t before = server.requestCount();
    // A flush event: it rotates and sends the log at once whatever its size, hence the wait for
    // one more request.
    log(std::make_shared<reporting::USKLifecycleEvent>("app_became_active"));
    settle();
    ASSERT_TRUE(server.waitForRequests(before + 1));

    log(custom("small"));
    settle();
    const std::string small = controller->currentLogURL();
    // Moves the test clock by one interval so the timer fires once.
    advance(60);
    settle();
    EXPECT_EQ(controller->currentLogURL(), small);  // not above the limit: the tick does nothing
    // Now above the 1000-byte limit, so the next tick rotates the log and sends it.
    padCurrentLog(1001);
    advance(60);
    settle();
    EXPECT_NE(controller->currentLogURL(), small);
    ASSERT_TRUE(server.waitForRequests(before + 2));
    // The package is removed only after the server's answer arrives over the socket, hence the
    // real-time wait.
    EXPECT_TRUE(settleUntil([&] { return usktest::filesWithExtension(events(), "multipartmime").empty(); }));
}

TEST_F(USKControllerTest, WithoutAFlushIntervalThereIsNoTimer) {
    start(Value::Dictionary{{"analytics", Value::Dictionary{{"flush_interval_secs", Value(0)}}}});
    EXPECT_FALSE(controller->flushTimer());
}

TEST_F(USKControllerTest, TheCrashEventTravelsAloneUnderThePreviousLaunchsMetadata) {
    // A first launch leaves its metadata for the next.
    start();
    const std::string firstSession = controller->metadata()->executionIdentifier();
    settle();
    // Releasing the controller and the shared ReportKit state stands for a new launch within the
    // same process.
    controller.reset();
    reporting::ReportKit::resetSharedForTesting();

    // The second launch learns of the crash at once, before its launch event has been written.
    controller = USKUsageKitController::controllerWithBetaToken_rootDirectory(std::nullopt, home() + "/root");
    auto crash = std::make_shared<reporting::USKCrashEvent>(
        platform::Date::dateWithTimeIntervalSince1970(1700000000), 0);
    controller->logCrashEvent(crash);
    settle();
    bool found = false;
    for (const auto& [boundary, parsed] : packages()) {
        bool hasCrash = false;
        for (const auto& line : parsed.lines) hasCrash |= line.type == "app_crashed";
        if (!hasCrash) continue;
        found = true;
        // Exactly two lines: the previous launch's metadata and the crash, with no events of
        // either launch mixed in.
        ASSERT_EQ(parsed.lines.size(), 2u);
        EXPECT_EQ(parsed.lines[0].type, "metadata");
        EXPECT_EQ(parsed.lines[0].object.at("session_id"), Value(firstSession));
        EXPECT_EQ(parsed.lines[1].milliseconds, 1700000000000ull);
        EXPECT_EQ(parsed.lines[1].object.at("crash_state"), Value("unknown"));
    }
    EXPECT_TRUE(found);

    // Later in the run, with the launch log on disk: rotated first too.
    log(custom("after"));
    settle();
    const std::string current = controller->currentLogURL();
    // With events in the current log, that log is rotated before the crash so the crash still goes
    // out in a package of its own.
    controller->logCrashEvent(crash);
    settle();
    EXPECT_FALSE(platform::Files::exists(current));
    size_t crashes = 0;
    for (const auto& [boundary, parsed] : packages())
        for (const auto& line : parsed.lines)
            if (line.type == "app_crashed") {
                ++crashes;
                EXPECT_EQ(parsed.lines.size(), 2u);
            }
    // One crash package from the start of this launch and one from this call, each of two lines.
    EXPECT_EQ(crashes, 2u);

    // Without a current log: written to a fresh log, rotated right after, one package more.
    const size_t count = packages().size();
    // Each crash call here yields one more package, as the count check that follows requires.
    controller->logCrashEvent(crash);
    settle();
    EXPECT_EQ(packages().size(), count + 1);
}

// The crash of a named launch is headed by that launch, whichever launch tells of it: the metadata it
// kept, else the rotated one when it is that launch's, else this launch's named after it. Its being on
// disk is announced for that session, and only then.
TEST_F(USKControllerTest, ANamedLaunchsCrashIsHeadedByThatLaunchAndAnnouncedOnceOnDisk) {
    start();
    const std::string firstSession = controller->metadata()->executionIdentifier();
    settle();
    controller.reset();
    reporting::ReportKit::resetSharedForTesting();
    controller = USKUsageKitController::controllerWithBetaToken_rootDirectory(std::nullopt, home() + "/root");
    settle();
    const std::string thisSession = controller->metadata()->executionIdentifier();
    std::vector<std::string> announced;
    auto observation = platform::NotificationCenter::defaultCenter().addObserver(
        reporting::RKTCrashEventSettledNotification, nullptr, [&](const platform::Notification& n) {
            announced.push_back(n.userInfo["session_id"].string() ? *n.userInfo["session_id"].string() : "?");
        });
    // Every crash dates from 1700000000 s; only the crashed launch's session and any kept metadata
    // differ.
    const auto crashOf = [](const std::string& session, std::optional<Value::Dictionary> metadata) {
        auto crash = std::make_shared<reporting::USKCrashEvent>(
            platform::Date::dateWithTimeIntervalSince1970(1700000000), 0);
        crash->setCrashedLaunch(session, std::move(metadata));
        return crash;
    };
    // Each crash event's identifier, with the session that heads its log.
    const auto headings = [&] {
        std::map<std::string, Value> bySession;
        for (const auto& [boundary, parsed] : packages())
            if (parsed.lines.size() == 2 && parsed.lines[1].type == "app_crashed") {
                const std::string* id = parsed.lines[1].object.at("eventId").string();
                bySession[id ? *id : ""] = parsed.lines[0].object.at("session_id");
            }
        return bySession;
    };

    auto kept = crashOf("kept", Value::Dictionary{{"session_id", Value("kept")}, {"locale", Value("xx_YY")}});
    auto unkept = crashOf("unkept", std::nullopt);
    auto previous = crashOf(firstSession, std::nullopt);
    // One crash with kept metadata, one with none, and one naming the first launch, whose rotated
    // metadata can head it.
    for (const auto& crash : {kept, unkept, previous}) controller->logCrashEvent(crash);
    settle();
    const auto heads = headings();
    EXPECT_EQ(heads.at(kept->identifier()), Value("kept"));
    EXPECT_EQ(heads.at(unkept->identifier()), Value("unkept"));
    EXPECT_EQ(heads.at(previous->identifier()), Value(firstSession));
    EXPECT_EQ(heads.size(), 3u);
    // Each crash is announced once, with its own session, in the order it was logged.
    EXPECT_EQ(announced, (std::vector<std::string>{"kept", "unkept", firstSession}));
    // The kept metadata is used as given, down to fields such as the locale, and not merely its
    // session_id.
    for (const auto& [boundary, parsed] : packages())
        if (parsed.lines[1].object.at("eventId") == Value(kept->identifier()))
            EXPECT_EQ(parsed.lines[0].object.at("locale"), Value("xx_YY"));
    EXPECT_NE(thisSession, firstSession);

    // A write that fails (a heading that is no text) announces nothing: the crash stays owed.
    controller->logCrashEvent(crashOf("lost", Value::Dictionary{{"session_id", Value(std::string("\xff"))}}));
    settle();
    // Still three announcements: the failed write settles nothing.
    EXPECT_EQ(announced.size(), 3u);
}

// Once the quit has begun, a crash event is written and announced, but nothing is compressed or
// packaged: the log waits as it is for a later launch, which takes it up with the rest.
TEST_F(USKControllerTest, AfterTheQuitTheCrashEventIsWrittenAndLeftForALaterLaunch) {
    start();
    settle();
    std::vector<std::string> announced;
    auto observation = platform::NotificationCenter::defaultCenter().addObserver(
        reporting::RKTCrashEventSettledNotification, nullptr,
        [&](const platform::Notification&) { announced.push_back("crash"); });
    const size_t packaged = packages().size();
    // Begins the quit before the crash is logged; it is reset right after the drain so the later
    // start runs normally.
    platform::Quit::begin();
    auto crash = std::make_shared<reporting::USKCrashEvent>(platform::Date::dateWithTimeIntervalSince1970(1700000000), 0);
    crash->setCrashedLaunch("quit", std::nullopt);
    controller->logCrashEvent(crash);
    settle();
    platform::Quit::resetForTesting();
    EXPECT_EQ(announced.size(), 1u);
    // No new package and no compressed file: the crash sits in a plain .log headed by the crashed
    // launch's session.
    EXPECT_EQ(packages().size(), packaged);
    EXPECT_TRUE(usktest::filesWithExtension(events(), "gz").empty());
    size_t crashLogs = 0;
    for (const auto& path : usktest::filesWithExtension(events(), "log")) {
        const auto parsed = usktest::parseLog(usktest::readText(path));
        if (parsed.lines.size() == 2 && parsed.lines[1].type == "app_crashed") {
            ++crashLogs;
            EXPECT_EQ(parsed.lines[0].object.at("session_id"), Value("quit"));
        }
    }
    EXPECT_EQ(crashLogs, 1u);

    // The next launch packages it.
    controller.reset();
    reporting::ReportKit::resetSharedForTesting();
    start();
    size_t crashes = 0;
    for (const auto& [boundary, parsed] : packages())
        for (const auto& line : parsed.lines) crashes += line.type == "app_crashed";
    EXPECT_EQ(crashes, 1u);
}

// Collection off: the crash is never to be recorded, which settles it as well.
TEST_F(USKControllerTest, ACrashThatCollectionOffDropsIsSettledToo) {
    start(Value::Dictionary{{"features", Value::Dictionary{{"collect_analytics", Value(false)}}}});
    std::vector<std::string> announced;
    auto observation = platform::NotificationCenter::defaultCenter().addObserver(
        reporting::RKTCrashEventSettledNotification, nullptr,
        [&](const platform::Notification&) { announced.push_back("crash"); });
    auto crash = std::make_shared<reporting::USKCrashEvent>(platform::Date::dateWithTimeIntervalSince1970(1700000000), 0);
    crash->setCrashedLaunch("dropped", std::nullopt);
    controller->logCrashEvent(crash);
    settle();
    // Dropping the crash still counts as settling it, so exactly one announcement, and nothing is
    // written to the events folder.
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_TRUE(platform::Files::listDirectory(events()).empty());
}

TEST_F(USKControllerTest, CollectionOffEmptiesTheFolderAndASecondSettingsChangesNothing) {
    start();
    log(std::make_shared<reporting::USKLifecycleEvent>("app_became_active"));
    log(custom("kept"));
    settle();
    EXPECT_FALSE(platform::Files::listDirectory(events()).empty());

    // Valid settings first: a later "off" is ignored.
    controller->initializeSettingsIfNeededWithReportKitSettings(
        Value::Dictionary{{"app", Value::Dictionary{}}});
    controller->initializeSettingsIfNeededWithReportKitSettings(
        Value::Dictionary{{"features", Value::Dictionary{{"collect_analytics", Value(false)}}}});
    settle();
    EXPECT_TRUE(controller->settings()->shouldCollectAnalytics());
    controller.reset();
    reporting::ReportKit::resetSharedForTesting();

    // A new launch whose first settings turn collection off empties the folder at once, and events
    // logged after that are dropped.
    start(Value::Dictionary{{"features", Value::Dictionary{{"collect_analytics", Value(false)}}}});
    EXPECT_TRUE(platform::Files::listDirectory(events()).empty());
    log(custom("dropped"));
    settle();
    EXPECT_TRUE(platform::Files::listDirectory(events()).empty());
}

// What reaches the disk is said in the application's log in the kit's debug mode, or while a reader of
// that log asks for it (a scenario's timeline); else nothing is. What does not reach the disk never is.
TEST_F(USKControllerTest, EachEventOnDiskIsSaidInTheLogOnlyWhenAskedAndOnlyThose) {
    struct Case {
        const char* name;
        bool debugMode, asked;
    };
    for (const Case& each : {Case{"neither", false, false}, Case{"debug mode", true, false},
                             Case{"asked by the log's reader", false, true}}) {
        SCOPED_TRACE(each.name);
        // Both switches are process-wide and are set anew for each case; each case also gets its
        // own root folder so logs do not mix.
        reporting::USKLogger::sharedLogger().setDebugMode(each.debugMode);
        USKUsageKitController::setEventsSaidInLog(each.asked);
        testsupport::LogCapture said;
        notFirstLaunch();
        controller = USKUsageKitController::controllerWithBetaToken_rootDirectory(std::nullopt,
                                                                                  home() + "/" + each.name);
        settle();
        // A flush event, which is why its outcome line ends with the log being flushed.
        log(std::make_shared<reporting::USKLifecycleEvent>("app_became_inactive"));
        settle();
        // The flush began a new log, which is now a folder: the write fails.
        ASSERT_TRUE(platform::Files::createDirectories(controller->currentLogURL()));
        log(custom("lost"));
        settle();
        const bool saying = each.debugMode || each.asked;
        EXPECT_EQ(said.contains("Outcome: analytics event \"app_launched\" recorded"), saying);
        EXPECT_EQ(
            said.contains("Outcome: analytics event \"app_became_inactive\" recorded; the log is flushed"),
            saying);
        // A failed write is said in no case, whichever switches are on.
        EXPECT_FALSE(said.contains("Outcome: analytics event \"custom\""));
        controller.reset();
    }
}

TEST_F(USKControllerTest, OnlyPackageNamesGiveABoundary) {
    EXPECT_EQ(USKUsageKitController::boundaryFromURL("/e/AB.multipartmime"), "AB");
    // Only the .multipartmime extension gives a boundary; any other extension, or none, gives
    // nothing.
    EXPECT_EQ(USKUsageKitController::boundaryFromURL("/e/AB.gz"), std::nullopt);
    EXPECT_EQ(USKUsageKitController::boundaryFromURL("/e/AB"), std::nullopt);
}

TEST_F(USKControllerTest, ActivitiesAreHeldWhileEventsArePendingAndEndedAfter) {
    start();
    for (int i = 0; i < 5; ++i) log(custom("a"));
    settle();
    auto& activities = platform::ProcessActivities::shared();
    // At least one activity per event, the launch's included (five plus one); after the drain none
    // is still active and no termination stays disabled.
    EXPECT_GE(activities.begunActivityCount(), 6u);
    EXPECT_EQ(activities.activeActivityCount(), 0u);
    EXPECT_EQ(activities.suddenTerminationDisableCount(), 0);
    EXPECT_EQ(activities.automaticTerminationDisableCount(), 0);
}

TEST_F(USKControllerTest, PurchasesAreForwardedOnlyWhenBothSettingsAllowIt) {
    // Records forwarded event names under a lock, since forwarding may be called off the test
    // thread.
    struct Fake : reporting::NMBAnalyticsInterface {
        std::vector<std::string> names;
        std::mutex mutex;
        void logInternalEventWithOrigin_name_parameters(const std::string&, const std::string& name,
                                                        const Value::Dictionary&) override {
            std::lock_guard lock(mutex);
            names.push_back(name);
        }
    };
    for (bool includePurchases : {false, true}) {
        SCOPED_TRACE(includePurchases);
        auto fake = std::make_shared<Fake>();
        // Registered before the shared state is reset and the controller started, so the new
        // controller forwards to this fake.
        reporting::USKRegisterNimbusAnalyticsClass(fake);
        reporting::ReportKit::resetSharedForTesting();
        start(Value::Dictionary{
            {"analytics",
             Value::Dictionary{{"forward_to_nimbus_analytics", Value(true)},
                               {"include_purchase_events_in_forwarded_events", Value(includePurchases)}}}});
        log(reporting::USKPredefinedEvent::
                purchaseEventWithPrice_currency_success_itemName_itemType_itemId_customAttributes(
                    platform::DecimalNumber::fromString("1"), Value("EUR"), Value(true), Value(), Value(),
                    Value(), std::nullopt));
        log(reporting::USKPredefinedEvent::searchEventWithQuery_customAttributes(Value("q"), std::nullopt));
        settle();
        // Search is always forwarded; the purchase only when both forwarding and purchase
        // inclusion are on, and then in logging order.
        EXPECT_EQ(fake->names, includePurchases ? (std::vector<std::string>{"ecommerce_purchase", "search"})
                                                : (std::vector<std::string>{"search"}));
        controller.reset();
    }
}

}  // namespace

namespace {

class UsageKitFacadeTest : public usktest::UsageKitTest {};

TEST_F(UsageKitFacadeTest, TheKitStartsOnceAndHandsEachCallToItsControllerAsOneEvent) {
    notFirstLaunch();
    // Logged before any start, so it is dropped and no controller exists yet.
    reporting::UsageKit::logCustomEventWithName_customAttributes("before start", std::nullopt);  // dropped
    EXPECT_FALSE(reporting::UsageKit::sharedInstance().usageKitController());
    reporting::UsageKit::startWithBetaToken(std::string("2:beta"));
    auto controller = reporting::UsageKit::sharedInstance().usageKitController();
    ASSERT_TRUE(controller);
    // A second start keeps the first controller and its token.
    reporting::UsageKit::startWithBetaToken(std::nullopt);
    EXPECT_EQ(reporting::UsageKit::sharedInstance().usageKitController(), controller);
    EXPECT_EQ(reporting::UsageKit::sharedInstance().bundleIdentifier(), "io.reportkit.usagekit.mac");

    // A crash report with no date writes nothing, so the log holds only metadata, app_launched and
    // the search.
    reporting::UsageKit::logPreviousSessionCrashedOnDate(std::nullopt);
    reporting::UsageKit::logSearchWithQuery_customAttributes(Value("q"), std::nullopt);
    drain(controller->eventQueue());
    // The token given as "2:beta" is kept as "beta".
    EXPECT_EQ(controller->metadata()->betaToken(), "beta");
    const auto current = usktest::parseLog(usktest::readText(controller->currentLogURL()));
    ASSERT_EQ(current.lines.size(), 3u);  // metadata, app_launched, search
    EXPECT_EQ(current.lines[2].object.at("predefined_type"), Value("search"));

    reporting::UsageKit::logPreviousSessionCrashedOnDate(
        platform::Date::dateWithTimeIntervalSince1970(1700000000));
    drain(controller->eventQueue());
    // A dated crash rotates the current log before and after writing itself, leaving two packages:
    // the launch log and the crash's own.
    EXPECT_FALSE(platform::Files::exists(controller->currentLogURL()));  // rotated before and after the crash
    EXPECT_EQ(usktest::filesWithExtension(USKUsageKitController::eventDirectoryForRootDirectory(
                                              USKUsageKitController::rootDirectory()),
                                          "multipartmime")
                  .size(),
              2u);
}

}  // namespace
