/*
 * Tests of the shared crash kit: when a start is refused or passed to the registry, how delegates
 * hear of reports and crashes, and how a crash is told to an analytics kit across launches. They
 * also cover where keys, values and custom exceptions land in the report, how web page errors come
 * back as exceptions, and what downloaded settings decide. CrashKitTest gives each test a fresh
 * shared kit and puts the process-wide switches back afterwards. CrashKitLaunchesTest copies a new
 * process by keeping the home and its stores and resetting every other singleton. Tests that read
 * a report folder first drain the run loop and then the logging queue, so queued records are
 * written before the files are read.
 */
#include "reporting/crash/kit/CrashKit.h"

#include <fstream>
#include <sstream>

#include "platform/base/Quit.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/storage/Files.h"
#include "platform/storage/UserDefaults.h"
#include "platform/system/Bundle.h"
#include "reporting/core/RKTIdentifiers.h"
#include "reporting/core/RKTKitClass.h"
#include "reporting/core/ReportKit.h"
#include "reporting/crash/CRKContext.h"
#include "reporting/crash/CRKFile.h"
#include "reporting/crash/capture/CRKCapture.h"
#include "reporting/crash/capture/CRKException.h"
#include "reporting/crash/capture/CRKUserLogging.h"
#include "reporting/crash/settings/CRKSettings.h"
#include "reporting/crash/store/CRKFileManager.h"
#include "reporting/crash/store/CRKFileReader.h"
#include "tests/reporting/crash/CrashKitFixture.h"

using namespace reporting;

namespace {

// Each test works on the kit returned by sharedInstance after a reset, so no started state,
// delegate or controller carries over from an earlier test.
class CrashKitTest : public crashtests::CrashKitFixture {
protected:
    // The base fixture runs first, so the home it prepares exists before the kit is reset and
    // fetched.
    void SetUp() override {
        CrashKitFixture::SetUp();
        CrashKit::resetSharedForTesting();
        kit = CrashKit::sharedInstance();
    }
    // Teardown order matters: work left on the main queue can add operations, so the run loop is
    // drained before the controller's queue is waited on. Only then is the kit dropped and the
    // singleton reset. Collection is switched back on and the registered classes are removed
    // because tests change both process-wide.
    void TearDown() override {
        runUntilIdle();
        if (auto controller = kit->crashReportingController())
            controller->operationQueue()->waitUntilAllOperationsAreFinished();
        kit.reset();
        CrashKit::resetSharedForTesting();
        ReportKit::setCrashKitCollectionEnabled(true);
        RKTKitClass::unregisterAllClassesForTesting();
        CrashKitFixture::TearDown();
    }
    // Builds a report for an earlier session named "old": a metadata record with its identity and
    // a signal record for signal 11, the records a crashed launch leaves. The report is then read
    // back from that folder.
    std::shared_ptr<CRKInternalReport> crashedReport() {
        const std::string path = home() + "/old";
        platform::Files::createDirectories(path);
        std::ofstream(path + "/metadata.crkrecord")
            << "{\"identity\":{\"session_id\":\"old\",\"started_at\":1700000000}}\n";
        std::ofstream(path + "/signal.crkrecord") << "{\"signal\":{\"number\":11,\"time\":1700000100}}\n";
        return CRKInternalReport::initWithPath(path);
    }
    // Held across each test and reset in TearDown before the singleton is reset.
    std::shared_ptr<CrashKit> kit;
};

// A start refused for disabled collection must not count as the one start: after collection is
// switched on the next start succeeds. A further start keeps the same controller, so repeated
// starts do nothing.
TEST_F(CrashKitTest, CollectionDisabledRefusesTheStartWithoutUsingItUp) {
    ReportKit::setCrashKitCollectionEnabled(false);
    testsupport::LogCapture log;
    kit->start();
    EXPECT_FALSE(kit->isCrashKitStarted());
    EXPECT_TRUE(log.contains("[CrashKit] Not starting up because data collection is disabled"));
    ReportKit::setCrashKitCollectionEnabled(true);
    kit->start();
    ASSERT_TRUE(kit->isCrashKitStarted());
    const auto first = kit->crashReportingController();
    kit->start();
    EXPECT_EQ(kit->crashReportingController(), first);
}

TEST_F(CrashKitTest, ARegistryConfiguredByTheOutsideCoreIsNotStartedAgain) {
    // Registering puts the registry in the class list, so its mode operations answer, unlike the
    // first case of the next test.
    ReportKit::registerClass();
    ReportKit::sharedSDK().setInstallationMode(ReportKit::ConfiguredThroughNimbus);
    testsupport::LogCapture log;
    CrashKit::startWithAPIKey("key");
    EXPECT_TRUE(log.contains("after [NMBApp configure] or NimbusApp.configure() is not supported"));
    EXPECT_EQ(ReportKit::sharedSDK().installationMode(), ReportKit::ConfiguredFromInfoPlist);
    // The mode is moved to the plist value, but neither the kit nor the key is set up.
    EXPECT_FALSE(kit->isCrashKitStarted());
    EXPECT_FALSE(ReportKit::sharedSDK().APIKey());
}

TEST_F(CrashKitTest, TheRegistrysOptionalOperationsAreFoundByNameOrTheKeyPathIsTaken) {
    // A registry whose class is not in the list answers neither mode operation: the key path, even
    // though the mode says the outside core configured it.
    ReportKit::sharedSDK().setInstallationMode(ReportKit::ConfiguredThroughNimbus);
    // No registry class is registered here, so the mode set just above is ignored and the key path
    // stores the key and starts the kit.
    CrashKit::startWithAPIKey("key-1");
    EXPECT_EQ(ReportKit::sharedSDK().APIKey(), "key-1");
    EXPECT_TRUE(kit->isCrashKitStarted());

    // A registry that starts its kits from a key does so, and nothing else happens here.
    TearDown();
    // TearDown and SetUp together give a second fresh kit within one test.
    SetUp();
    // A registry that offers the one-call start. The mode operation fails the test if it is asked,
    // which shows that the one-call start is tried before any mode check.
    auto registry = RKTKitClass::plainClass("ReportKit");
    std::vector<platform::Value> keys;
    registry->setClassOperation("initializeKitsWithReportKitAPIKey",
                                [&](const std::vector<platform::Value>& a) {
                                    keys.insert(keys.end(), a.begin(), a.end());
                                    return platform::Value();
                                });
    registry->setInstanceOperation("installationMode",
                                   [](const std::vector<platform::Value>&) -> platform::Value {
                                       ADD_FAILURE() << "the one-call start comes first";
                                       return {};
                                   });
    RKTKitClass::registerClass(registry);
    CrashKit::startWithAPIKey("key-2");
    // The key is handed over once and unchanged. The kit is not started and the key is not stored,
    // because the registry starts its kits itself.
    EXPECT_EQ(keys, std::vector<platform::Value>{platform::Value("key-2")});
    EXPECT_FALSE(kit->isCrashKitStarted());
    EXPECT_FALSE(ReportKit::sharedSDK().APIKey());

    // With only one of the two mode operations the key path is taken too.
    RKTKitClass::unregisterAllClassesForTesting();
    // This registry answers installationMode but has no operation to change it. With only one of
    // the two, its mode is not acted on.
    auto half = RKTKitClass::plainClass("ReportKit");
    half->setInstanceOperation("installationMode", [](const std::vector<platform::Value>&) {
        return platform::Value(static_cast<long long>(ReportKit::ConfiguredThroughNimbus));
    });
    RKTKitClass::registerClass(half);
    testsupport::LogCapture log;
    CrashKit::startWithAPIKey_afterDelay("key-3", 30);
    EXPECT_TRUE(log.contains("[CrashKit] Warning, startWithAPIKey:afterDelay: is deprecated."));
    // No "not supported" message although the mode reads as configured from outside: a registry
    // missing an operation is not asked.
    EXPECT_FALSE(log.contains("is not supported"));
    EXPECT_EQ(ReportKit::sharedSDK().APIKey(), "key-3");
    EXPECT_TRUE(kit->isCrashKitStarted());  // at once, not after the delay
}

// The delegate has only the callback without a completion handler, so the controller's question is
// answered for it and the report is passed on later.
TEST_F(CrashKitTest, ADelegateWithoutTheCompletionFormGetsTheReportAndItIsSent) {
    auto delegate = std::make_shared<CrashKitDelegate>();
    std::shared_ptr<CRKReport> seen;
    delegate->didDetectReportForLastExecution = [&](const std::shared_ptr<CRKReport>& report) {
        seen = report;
    };
    kit->setDelegate(delegate);
    kit->start();
    auto controller = kit->crashReportingController();
    ASSERT_TRUE(controller);
    // Without the completion form the delegate does not have to be asked, so the controller need
    // not wait on it.
    EXPECT_FALSE(kit->reportingControllerMustInformDelegateOfReports(*controller));
    std::optional<bool> answer;
    kit->reportingController_didDetectReportForLastExecution_completionHandler(
        *controller, crashedReport(), [&](bool submit) { answer = submit; });
    // The completion runs during the call and answers true, meaning the report is submitted.
    EXPECT_EQ(answer, true);
    EXPECT_FALSE(seen);  // on the main queue, later
    runUntilIdle();
    ASSERT_TRUE(seen);
}

// An analytics kit that answers the crash kit as the application's does, recording what it is asked.
struct RecordingUsageKit {
    std::vector<std::string> heard;
    std::vector<std::vector<platform::Value>> crashes;

    void registerIt() {
        auto usageKit = RKTKitClass::plainClass("UsageKit");
        usageKit->setClassOperation("startWithBetaToken:", [this](const std::vector<platform::Value>&) {
            heard.push_back("start");
            return platform::Value();
        });
        // Answers with the current execution identifier as session_id. A told crash then shows
        // which launch's metadata came with it.
        usageKit->setClassOperation("metadataForLaunchWithBetaToken:", [](const std::vector<platform::Value>&) {
            return platform::Value(platform::Value::Dictionary{
                {"session_id", platform::Value(ReportKit::sharedSDK().executionIdentifier())}});
        });
        // The arguments are kept in order: session, date, metadata. The tests read them by index 0
        // to 2.
        usageKit->setClassOperation("logCrashOfSession:onDate:withMetadata:",
                                    [this](const std::vector<platform::Value>& a) {
                                        heard.push_back("crash");
                                        crashes.push_back(a);
                                        return platform::Value();
                                    });
        RKTKitClass::registerClass(usageKit);
    }
    // What the real kit posts once the event is on disk.
    static void settle(const std::string& session) {
        // Posts the settled notification that names the crash's session, as the real kit does once
        // the event is written. After this the ledger treats the crash as told.
        platform::NotificationCenter::defaultCenter().post(
            RKTCrashEventSettledNotification, nullptr,
            platform::Value(platform::Value::Dictionary{{"session_id", platform::Value(session)}}));
    }
};

// Each launch's start: a fresh kit and crash context over the same store, as in a new process.
class CrashKitLaunchesTest : public CrashKitTest {
protected:
    // The home, and the stores in it, stay; everything a process holds starts afresh.
    void relaunch() {
        // Same draining as TearDown, so no operation from the previous launch runs after its
        // singletons are reset.
        runUntilIdle();
        if (auto controller = kit->crashReportingController())
            controller->operationQueue()->waitUntilAllOperationsAreFinished();
        kit.reset();
        CrashKit::resetSharedForTesting();
        RKTKitClass::unregisterAllClassesForTesting();
        // Context, user logging, SDK, observers and defaults are all process state, so each is
        // reset to copy a new process. Files under the home stay.
        CRKContextResetForTesting();
        CRKUserLoggingResetForTesting();
        ReportKit::resetSharedForTesting();
        platform::NotificationCenter::defaultCenter().removeAllObservers();
        platform::UserDefaults::resetAllForTesting();
        // A new hook set that carries only the capture hooks' user-logging start, so each launch
        // gets the same hooks.
        CRKContextHooks hooks;
        hooks.startUserLogging = CRKCaptureHooks().startUserLogging;
        CRKContextSetHooks(hooks);
        kit = CrashKit::sharedInstance();
        // The assignment clears heard and crashes, so each launch's checks see only that launch's
        // calls. registerIt captures this member, whose address does not change.
        usageKit = RecordingUsageKit();
        usageKit.registerIt();
    }
    // The session of the launch last started (its report folder's name).
    std::string currentSession() const {
        // The current report's folder name is the launch's session id.
        return platform::Files::lastPathComponent(kit->crashReportingController()->currentReport()->path());
    }
    // Leaves the current launch's report as a crash would, with the crash's record.
    void crashCurrentLaunch() {
        // Writing the signal record into the live report makes this launch look crashed to the
        // next one. Signal 11 matches crashedReport.
        std::ofstream(kit->crashReportingController()->currentReport()->path() + "/signal.crkrecord")
            << "{\"signal\":{\"number\":11,\"time\":1700000100}}\n";
    }
    RecordingUsageKit usageKit;
};

TEST_F(CrashKitLaunchesTest, EachCrashIsToldUnderItsOwnLaunchUntilTheAnalyticsKitHasItOnDisk) {
    relaunch();
    kit->start();
    const std::string crashedSession = currentSession();
    crashCurrentLaunch();
    // The crashing launch itself tells nothing. Only a later launch tells.
    EXPECT_TRUE(usageKit.crashes.empty());

    // The next launch tells of it, with the metadata the crashed launch kept, and once more at each launch
    // for as long as the analytics kit has not said the event is on disk.
    for (int launch = 0; launch < 2; ++launch) {
        relaunch();
        kit->start();
        // The analytics kit is started before the crash is told.
        EXPECT_EQ(usageKit.heard, (std::vector<std::string>{"start", "crash"}));
        ASSERT_EQ(usageKit.crashes.size(), 1u);
        EXPECT_EQ(usageKit.crashes[0].at(0), platform::Value(crashedSession));
        ASSERT_TRUE(usageKit.crashes[0].at(1).date());
        ASSERT_TRUE(usageKit.crashes[0].at(2).dictionary());
        EXPECT_EQ((*usageKit.crashes[0].at(2).dictionary()).at("session_id"), platform::Value(crashedSession));
        // This launch ends before the event reaches the disk: the report was sent meanwhile.
        CRKFileManager files;
        // The report folder is removed before the next launch, yet that launch still tells the
        // crash. So the telling rests on the ledger, not on the report folder.
        files.removeItemAtPath(files.activePath() + "/" + crashedSession);
    }
    RecordingUsageKit::settle(crashedSession);
    relaunch();
    kit->start();
    // After the settle notification the next launch tells nothing more.
    EXPECT_TRUE(usageKit.crashes.empty()) << "told once it is on disk, never again";
}

// A quit that comes while the next launch prepares the report sends it back to active; the analytics
// kit, started all the same, has the event on disk. The launch after finds the report again, and does not
// tell of it again.
TEST_F(CrashKitLaunchesTest, AReportSentBackForALaterLaunchIsNotToldTwice) {
    relaunch();
    kit->start();
    const std::string crashedSession = currentSession();
    crashCurrentLaunch();

    relaunch();
    // The quit is begun before start, so start runs while a quit is in progress. It is reset right
    // after, so later launches run normally.
    platform::Quit::begin();
    testsupport::LogCapture log;
    kit->start();
    platform::Quit::resetForTesting();
    EXPECT_TRUE(log.contains("[CrashKit] The quit has begun: the analytics kit records this launch's events"));
    // The crash is told during start itself, before the quit could end the launch.
    ASSERT_EQ(usageKit.crashes.size(), 1u) << "told before the start returns";
    RecordingUsageKit::settle(crashedSession);
    // The settle notification marks the crashed session as told in the controller's ledger.
    ASSERT_TRUE(kit->crashReportingController()->crashEventLedger()->isTold(crashedSession));

    // The quit stopped the preparation: the report is where it was found.
    CRKFileManager files;
    // The signal record is still in the active folder, so the next launch finds the same crashed
    // report.
    ASSERT_TRUE(platform::Files::exists(files.activePath() + "/" + crashedSession + "/signal.crkrecord"));
    relaunch();
    kit->start();
    EXPECT_EQ(usageKit.heard, std::vector<std::string>{"start"});
    // Pending main-queue work is run before the check, so a deferred telling would show up here.
    runUntilIdle();
    EXPECT_TRUE(usageKit.crashes.empty());
}

// A launch between the crash and its telling (one quit before it took the report up, here one without an
// analytics kit) changes nothing: the crash is told under the metadata the crashed launch kept.
TEST_F(CrashKitLaunchesTest, ACrashToldAfterAnotherLaunchCarriesTheMetadataOfTheLaunchThatCrashed) {
    relaunch();
    kit->start();
    const std::string crashedSession = currentSession();
    crashCurrentLaunch();
    // Without an analytics kit that takes crashes nothing is kept for one.
    relaunch();
    // relaunch registered the analytics kit. Removing it makes this launch one without an
    // analytics kit.
    RKTKitClass::unregisterAllClassesForTesting();
    kit->start();
    const std::string betweenSession = currentSession();
    // With no analytics kit, the ledger owes nothing and no launch metadata file is written for
    // this launch.
    EXPECT_TRUE(kit->crashReportingController()->crashEventLedger()->owedCrashes().empty());
    EXPECT_FALSE(platform::Files::exists(kit->crashReportingController()->currentReport()->path() + "/" +
                                         CRKCrashEventLedger::kLaunchMetadataFileName));

    relaunch();
    kit->start();
    // The third launch tells the crash from two launches back, with the crashed launch's own
    // session as its metadata.
    ASSERT_EQ(usageKit.crashes.size(), 1u);
    EXPECT_EQ(usageKit.crashes[0].at(0), platform::Value(crashedSession));
    ASSERT_TRUE(usageKit.crashes[0].at(2).dictionary());
    EXPECT_EQ((*usageKit.crashes[0].at(2).dictionary()).at("session_id"), platform::Value(crashedSession));
    EXPECT_NE(betweenSession, crashedSession);
}

// Two starts, but the analytics kit is started with the beta token only once.
TEST_F(CrashKitTest, StartingStartsTheAnalyticsKitWithTheBetaToken) {
    std::vector<platform::Value> tokens;
    auto usageKit = RKTKitClass::plainClass("UsageKit");
    usageKit->setClassOperation("startWithBetaToken:", [&](const std::vector<platform::Value>& a) {
        tokens.push_back(a.at(0));
        return platform::Value();
    });
    RKTKitClass::registerClass(usageKit);
    kit->start();
    kit->start();
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0].isNull());  // no tester build here
}

// Identity values are expected in some record of the current report, with key and value
// hex-encoded and joined by the text ","value":". So the test concatenates every file in the
// folder and searches the whole text.
TEST_F(CrashKitTest, IdentityKeysAreRecordedInTheCurrentReport) {
    kit->start();
    ASSERT_TRUE(kit->isCrashKitStarted() && kit->crashReportingController()->currentReport());
    kit->setUserIdentifier("u-17");
    kit->setUserName("Ada");
    kit->setUserEmail("ada@example.com");
    runUntilIdle();
    // An empty sync on the logging queue, after the run loop drain, lets record writes queued
    // ahead of it finish before the folder is read.
    CRKSharedContext().loggingQueue->sync([] {});
    std::string all;
    const auto folder = kit->crashReportingController()->currentReport()->path();
    for (const auto& name : platform::Files::listDirectory(folder)) {
        std::ifstream in(folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"com.reportkit.user-id", "u-17"},
                                                          {"com.reportkit.user-name", "Ada"},
                                                          {"com.reportkit.user-email", "ada@example.com"}})
        EXPECT_NE(all.find(hex(key) + "\",\"value\":\"" + hex(value)), std::string::npos) << key;
}

// A script message that is not a dictionary is only logged. Nothing is recorded.
TEST_F(CrashKitTest, AScriptMessageThatIsNoDictionaryRecordsNothing) {
    testsupport::LogCapture log;
    kit->userContentController_didReceiveScriptMessage(platform::Value("oops"));
    EXPECT_TRUE(log.contains("[CrashKit] Unable to record exception from WKWebView"));
}

// Passing false still turns debug mode on, on the kit and on the SDK. The warning is logged only
// when debug mode is set after start.
TEST_F(CrashKitTest, DebugModeCanOnlyBeSwitchedOn) {
    EXPECT_FALSE(kit->debugMode());
    testsupport::LogCapture log;
    kit->setDebugMode(false);
    EXPECT_TRUE(kit->debugMode());
    EXPECT_TRUE(ReportKit::sharedSDK().debug());
    EXPECT_FALSE(log.contains("consider enabling debug mode"));
    kit->start();
    kit->setDebugMode(true);
    EXPECT_TRUE(log.contains("[CrashKit] Warning, consider enabling debug mode before starting CrashKit"));
}

// Without a delegate that handles didDetectCrash, the read-only context holds no crash callback
// target. With one, the target is the kit's controller, and delivering through it calls the
// delegate once with this kit.
TEST_F(CrashKitTest, TheCrashCallbackIsInstalledOnlyForADelegateThatWantsIt) {
    kit->start();
    ASSERT_TRUE(CRKSharedContext().readonly);
    EXPECT_EQ(CRKSharedContext().readonly->crashCallbackTarget, nullptr);

    TearDown();
    SetUp();
    auto delegate = std::make_shared<CrashKitDelegate>();
    int crashes = 0;
    delegate->didDetectCrash = [&](CrashKit& which) {
        EXPECT_EQ(&which, kit.get());
        ++crashes;
    };
    kit->setDelegate(delegate);
    kit->start();
    ASSERT_TRUE(CRKSharedContext().readonly);
    CRKCrashCallbackTarget* target = CRKSharedContext().readonly->crashCallbackTarget;
    ASSERT_EQ(target, kit->crashReportingController().get());
    target->deliverCrashDelegateCallback();  // as the crash handler does
    EXPECT_EQ(crashes, 1);
}

TEST_F(CrashKitTest, TheHandlersAreCheckedTwoSecondsAfterStart) {
    testsupport::LogCapture log;
    kit->start();
    const char* warning = "NSApplicationCrashOnExceptions is not set";
    advance(1.99);
    EXPECT_FALSE(log.contains(warning));
    advance(0.02);
    EXPECT_TRUE(log.contains(warning));
}

// Development platform name and version are write-only: each logs a message and reads back as
// nullopt, yet both values reach the report. Values are stored as text, for example -3 as "-3",
// true as "1" and 0.5f as "0.5".
TEST_F(CrashKitTest, KeysValuesAndCustomExceptionsReachTheReport) {
    kit->start();
    const auto controller = kit->crashReportingController();
    ASSERT_TRUE(controller && controller->currentReport());
    testsupport::LogCapture log;
    kit->setDevelopmentPlatformName("Unity");
    CrashKit::Class::setDevelopmentPlatformVersion("2021.3");
    EXPECT_EQ(kit->developmentPlatformName(), std::nullopt);
    EXPECT_EQ(CrashKit::Class::developmentPlatformVersion(), std::nullopt);
    EXPECT_TRUE(log.contains("[CrashKit] developmentPlatformName is write-only"));
    EXPECT_TRUE(log.contains("[CrashKit] developmentPlatformVersion is write-only"));
    kit->setIntValue_forKey(-3, "int");
    CrashKit::Class::setBoolValue_forKey(true, "bool");
    kit->setFloatValue_forKey(0.5f, "float");
    CRKStackFrame frame;
    frame.address = 0x1234;
    frame.symbol = "render";
    frame.lineNumber = 7;
    kit->recordCustomExceptionName_reason_frameArray("Oops", "bad state", {frame});
    runUntilIdle();
    CRKSharedContext().loggingQueue->sync([] {});

    const std::string folder = controller->currentReport()->path();
    std::string all;
    for (const auto& name : platform::Files::listDirectory(folder)) {
        std::ifstream in(folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"com.reportkit.development-platform-name", "Unity"},
             {"com.reportkit.development-platform-version", "2021.3"},
             {"int", "-3"},
             {"bool", "1"},
             {"float", "0.5"}})
        EXPECT_NE(all.find(hex(key) + "\",\"value\":\"" + hex(value)), std::string::npos) << key;

    // The custom exception is written as one section in custom_exception_a.crkrecord, with type
    // custom, hex-encoded name and reason, and an array of one frame.
    const auto sections = CRKFileReadSections((folder + "/custom_exception_a.crkrecord").c_str(), false);
    ASSERT_TRUE(sections);
    ASSERT_EQ(sections->size(), 1u);
    const platform::Value& exception = (*sections)[0]["exception"];
    EXPECT_EQ(*exception["type"].string(), "custom");
    EXPECT_EQ(CRKFileHexDecodeString(exception["name"].string()->c_str()), "Oops");
    EXPECT_EQ(CRKFileHexDecodeString(exception["reason"].string()->c_str()), "bad state");
    ASSERT_TRUE(exception["frames"].array());
    EXPECT_EQ(exception["frames"].array()->size(), 1u);
}

// kitInfo and settingsDictionary stay empty, and setKitInfo does not change kitInfo.
TEST_F(CrashKitTest, TheKitsFixedAnswers) {
    EXPECT_EQ(kit->version(), "3.12.0");
    EXPECT_EQ(CrashKit::kitBuildVersion(), "136");
    EXPECT_EQ(CrashKit::bundleIdentifier(), "io.reportkit.crashkit.mac");
    EXPECT_FALSE(kit->kitInfo());
    kit->setKitInfo({{"a", 1}});
    EXPECT_FALSE(kit->kitInfo());
    EXPECT_FALSE(kit->settingsDictionary());
    try {
        CrashKit::throwException();
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "CrashKitTestException");
        EXPECT_EQ(exception.reason(), "This is an Objective-C exception using for testing.");
    }
}

// Without a WKUserScript class registered there is nothing to inject, so the configuration keeps
// no scripts and a message is logged.
TEST_F(CrashKitTest, WebPageErrorsComeBackAsScriptExceptions) {
    platform::WebViewConfiguration configuration;
    testsupport::LogCapture log;
    // Without user scripts there is nothing to inject: the kit says it cannot watch.
    kit->monitorErrorsForWKWebViewConfiguration(configuration);
    EXPECT_TRUE(log.contains("[CrashKit] Unable to monitor <WebViewConfiguration"));
    EXPECT_TRUE(configuration.userContentController->userScripts().empty());

    // Once the class is registered, one script is added: run at document end, in the main frame
    // only. Its installer text comes before the error handler, which posts to the crashkit message
    // handler and then calls the page's earlier handler.
    RKTKitClass::registerClass(RKTKitClass::plainClass("WKUserScript"));
    platform::WebViewConfiguration watched;
    kit->monitorErrorsForWKWebViewConfiguration(watched);
    const auto scripts = watched.userContentController->userScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].injectionTime, platform::UserScript::InjectionTime::AtDocumentEnd);
    EXPECT_TRUE(scripts[0].forMainFrameOnly);
    const std::string& source = scripts[0].source;
    const auto installer = source.find("var crashkitOriginalOnLoad = window.onload;");
    const auto handler = source.find("function crashkitOnError(msg, url, line, column, error)");
    ASSERT_NE(installer, std::string::npos);
    ASSERT_NE(handler, std::string::npos);
    EXPECT_LT(installer, handler);
    EXPECT_NE(source.find("window.webkit.messageHandlers.crashkit.postMessage("), std::string::npos);
    EXPECT_NE(source.find("crashkitOriginalOnError(msg, url, line, column, error)"), std::string::npos);

    kit->start();
    const auto controller = kit->crashReportingController();
    ASSERT_TRUE(controller && controller->currentReport());
    // postMessage answers true for both messages, including the one that is not a dictionary,
    // which is only logged.
    EXPECT_TRUE(watched.userContentController->postMessage(
        "crashkit", platform::Value::Dictionary{{"msg", "x is undefined"}, {"line", 3}}));
    EXPECT_TRUE(watched.userContentController->postMessage("crashkit", platform::Value("oops")));
    EXPECT_TRUE(log.contains("[CrashKit] Unable to record exception from WKWebView"));
    runUntilIdle();
    CRKSharedContext().loggingQueue->sync([] {});
    const auto sections = CRKFileReadSections(
        (controller->currentReport()->path() + "/custom_exception_a.crkrecord").c_str(), false);
    ASSERT_TRUE(sections);
    ASSERT_EQ(sections->size(), 1u);
    const platform::Value& exception = (*sections)[0]["exception"];
    // A page error is recorded as a javascript exception named "exception", with the page's msg as
    // its reason.
    EXPECT_EQ(*exception["type"].string(), "javascript");
    EXPECT_EQ(CRKFileHexDecodeString(exception["name"].string()->c_str()), "exception");
    EXPECT_EQ(CRKFileHexDecodeString(exception["reason"].string()->c_str()), "x is undefined");
}

// Settings that switch off report collection leave the controller with no current report. With no
// report server, the logs say reports stay on disk. The beta settings take the downloaded suspend
// duration of 60 and fall back to the default endpoint.
TEST_F(CrashKitTest, TheDownloadedSettingsDecideForTheControllersAndAnUnsetServerIsSaidOnce) {
    ReportKit::SettingsAndOnboarding services;
    services.settingsDictionary = [] {
        return std::optional<platform::Value::Dictionary>(platform::Value::Dictionary{
            {"features", platform::Value::Dictionary{{"collect_reports", false}}},
            {"beta", platform::Value::Dictionary{{"update_suspend_duration", 60}}}});
    };
    ReportKit::setSettingsAndOnboarding(services);
    testsupport::LogCapture log;
    kit->start();
    auto controller = kit->crashReportingController();
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->currentReport());
    EXPECT_TRUE(log.contains("[CrashKit:Crash] Reporting is disabled"));
    EXPECT_TRUE(log.contains("[CrashKit] no report server configured: reports stay on disk"));
    EXPECT_FALSE(log.contains("pinned"));
    auto betaController = CRKBetaController::initWithDelegate(kit);
    auto beta = kit->settingsForBetaController(*betaController);
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->betaSuspendDuration, 60.0);
    EXPECT_EQ(beta->betaEndpoint, CRKSettings::kDefaultBetaEndpoint);
}

}  // namespace
