/*
 * Public entry point of the crash kit, kept as one shared instance behind a mutex. It registers
 * with the kit registry, which calls back into start; start runs once per instance, builds the
 * file manager, beta controller and submission path, then the crash reporting controller, and
 * starts the analytics kit. The kit is also the delegate of both controllers, answering from the
 * registry's key, ID and settings and relaying to the user's delegate. Crashes of earlier launches
 * are noted in the controller's ledger while reports are found and are told to the analytics kit
 * after the controller has started. User keys, errors, custom exceptions and web page errors are
 * handed to the user logging and exception recorders.
 */
#include "reporting/crash/kit/CrashKit.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Quit.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/storage/Files.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/StandardFolders.h"
#include "reporting/core/RKTHost.h"
#include "reporting/core/RKTIdentifiers.h"
#include "reporting/core/RKTKitClass.h"
#include "reporting/core/RKTSettingsOnboardingManager.h"
#include "reporting/core/ReportKit.h"
#include "reporting/crash/CRKApplication.h"
#include "reporting/crash/CRKIdentity.h"
#include "reporting/crash/capture/CRKException.h"
#include "reporting/crash/capture/CRKUserLogging.h"
#include "reporting/crash/controller/CRKUploadSubmission.h"
#include "reporting/crash/settings/CRKSettings.h"
#include "reporting/crash/store/CRKFileManager.h"

namespace reporting {

namespace {

// One mutex guards both the shared instance slot and the companions, so a reset clears both
// together; a function-local static is built on first use, and C++ makes that first build
// thread-safe.
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Filled lazily by sharedInstance and emptied by resetSharedForTesting, so the next caller after a
// reset gets a fresh kit.
std::shared_ptr<CrashKit>& sharedSlot() {
    static std::shared_ptr<CrashKit> instance;
    return instance;
}

// start takes one copy of the companions, so a submission factory or prompt set after start does
// not reach the running controller; the settings reader, in contrast, is read on every settings
// request.
CrashKitCompanions& companionSlot() {
    static CrashKitCompanions value;
    return value;
}

// Joins the kit's reverse-domain prefix to a suffix such as ".user-id", giving the internal key
// names used by the user setters and by the old defaults file.
std::string prefixed(const char* suffix) {
    return std::string(CRKReverseDomainPrefix) + suffix;
}

// Adapter that the kit registry calls. Each call goes to a CrashKit static, so the registry needs
// no instance of its own.
class CrashKitClass : public RKTKit {
public:
    std::string bundleIdentifier() const override { return CrashKit::bundleIdentifier(); }
    std::string kitDisplayVersion() const override { return CrashKit::kDisplayVersion; }
    std::optional<std::string> kitBuildVersion() const override { return CrashKit::kBuildVersion; }
    // The registry's initialize call lands in start on the shared instance, which is where the
    // controller gets built.
    void initializeIfNeeded() override { CrashKit::initializeIfNeeded(); }
    void disableUninitializedKitMessaging() override { CrashKit::disableUninitializedKitMessaging(); }
};

// The installation identifier an older version of the kit kept in its own defaults file.
std::optional<std::string> historicInstallID() {
    const std::string path = platform::StandardFolders::applicationSupport() + "/" + CRKReverseDomainPrefix +
                             "/CRKUserDefaults.plist";
    // A missing file, or a directory at that path, means there is no older ID. Every failure
    // returns nothing, and installID then falls back to the registry's ID.
    if (!platform::Files::exists(path) || platform::Files::isDirectory(path)) return std::nullopt;
    const auto data = platform::Files::read(path);
    if (!data) return std::nullopt;
    const auto plist = platform::PropertyList::valueFromData(*data);
    if (!plist) return std::nullopt;
    // Only a string value counts; a key holding another type is treated as absent.
    if (const auto* id = (*plist)[prefixed(".iuuid")].string()) return *id;
    return std::nullopt;
}

// The settings the kit's service sent last (none before the first download), read afresh each time.
CRKSettings downloadedSettings() {
    // This is not cached, so a download that lands after start is seen by the next caller, for
    // example settingsForBetaController.
    return CRKSettings(ReportKit::sharedSDK().settings());
}

// An operation of the analytics kit, when that kit is in the process and answers it.
void sendToUsageKit(const std::string& selector, const std::vector<platform::Value>& arguments) {
    // The class is looked up by name on each call. When it is absent, or it lacks the selector,
    // the call is dropped without a log and any return value is discarded.
    auto usageKit = RKTKitClass::classNamed("UsageKit");
    if (usageKit && usageKit->respondsToSelector(selector)) usageKit->performSelector(selector, arguments);
}

constexpr const char* kLogCrashSelector = "logCrashOfSession:onDate:withMetadata:";
constexpr const char* kLaunchMetadataSelector = "metadataForLaunchWithBetaToken:";

// Whether an analytics kit in the process takes the crashes of earlier launches.
bool usageKitTakesCrashes() {
    // This tests the crash-log selector in particular. The ledger, the owed-crash telling and the
    // launch metadata all gate on it, so they stay off when crashes cannot be received.
    auto usageKit = RKTKitClass::classNamed("UsageKit");
    return usageKit && usageKit->respondsToSelector(kLogCrashSelector);
}

void tellUsageKitOfCrash(const CRKCrashEventLedger::OwedCrash& crash) {
    // A missing date or missing metadata is sent as an empty Value, so there are always three
    // arguments, one for each part of the selector.
    sendToUsageKit(kLogCrashSelector,
                   {platform::Value(crash.session), crash.date ? platform::Value(*crash.date) : platform::Value(),
                    crash.metadata ? platform::Value(*crash.metadata) : platform::Value()});
}

}  // namespace

std::string CrashKit::bundleIdentifier() {
    return std::string(RKTMakerReverseDomainPrefix) + ".crashkit.mac";
}

// The instance is created under the shared mutex, so concurrent first calls all get the same
// instance.
std::shared_ptr<CrashKit> CrashKit::sharedInstance() {
    std::lock_guard lock(sharedMutex());
    if (!sharedSlot()) sharedSlot() = std::make_shared<CrashKit>();
    return sharedSlot();
}

// The companions are cleared as well, so one test's factories do not carry into the next.
void CrashKit::resetSharedForTesting() {
    std::lock_guard lock(sharedMutex());
    sharedSlot().reset();
    companionSlot() = {};
}

void CrashKit::registerKitClass() {
    // Registered under kClassName, which is how startWithAPIKey finds the class again through
    // classNamed.
    RKTKitClass::registerClass(RKTKitClass::kitClass(kClassName, std::make_shared<CrashKitClass>()));
}

void CrashKit::setCompanions(CrashKitCompanions companions) {
    std::lock_guard lock(sharedMutex());
    companionSlot() = std::move(companions);
}

CrashKitCompanions CrashKit::companions() {
    std::lock_guard lock(sharedMutex());
    return companionSlot();
}

// There are three paths. A registry that answers initializeKitsWithReportKitAPIKey does the whole
// start itself. Otherwise the installation mode is switched to the Info.plist mode, and if it was
// already configured the other way the start stops with a warning. In the remaining case the key
// is stored and the registry starts this kit through ReportKit::with.
std::shared_ptr<CrashKit> CrashKit::startWithAPIKey(const std::string& APIKey,
                                                    std::shared_ptr<CrashKitDelegate> delegate) {
    auto kit = sharedInstance();
    // Set before any start path so that callbacks made during the start reach it. A null delegate
    // leaves the previous one in place.
    if (delegate) kit->setDelegate(std::move(delegate));
    auto registry = RKTKitClass::classNamed("ReportKit");
    if (registry && registry->respondsToSelector("initializeKitsWithReportKitAPIKey")) {
        registry->performSelector("initializeKitsWithReportKitAPIKey", {platform::Value(APIKey)});
        return kit;
    }
    if (registry && registry->instancesRespondToSelector("installationMode") &&
        registry->instancesRespondToSelector("setInstallationMode:")) {
        // The mode is read before it is overwritten, so the check below sees the value from before
        // this call. The mode stays switched even when that check returns early.
        const platform::Value mode = registry->performInstanceSelector("installationMode");
        registry->performInstanceSelector(
            "setInstallationMode:",
            {platform::Value(static_cast<long long>(ReportKit::ConfiguredFromInfoPlist))});
        // A non-numeric mode, or any other number, goes on to the normal start.
        if (mode.number() && mode.number()->longLongValue() == ReportKit::ConfiguredThroughNimbus) {
            platform::logf(
                "[CrashKit] Warning, calling startWithAPIKey:... after [NMBApp configure] or "
                "NimbusApp.configure() is not supported");
            return kit;
        }
    }
    ReportKit::sharedSDK().setAPIKey(APIKey);
    auto kitClass = RKTKitClass::classNamed(kClassName);
    // The class is registered on demand when nothing registered it yet, so ReportKit::with is
    // never given a missing class.
    if (!kitClass) {
        registerKitClass();
        kitClass = RKTKitClass::classNamed(kClassName);
    }
    ReportKit::with({kitClass});
    return kit;
}

// The delay is ignored; the start happens now.
std::shared_ptr<CrashKit> CrashKit::startWithAPIKey_afterDelay(const std::string& APIKey, double) {
    platform::logf("[CrashKit] Warning, startWithAPIKey:afterDelay: is deprecated.");
    return startWithAPIKey(APIKey);
}

std::shared_ptr<CrashKit> CrashKit::startWithAPIKey_delegate_afterDelay(
    const std::string& APIKey, std::shared_ptr<CrashKitDelegate> delegate, double) {
    platform::logf("[CrashKit] Warning, startWithAPIKey:delegate:afterDelay: is deprecated.");
    return startWithAPIKey(APIKey, std::move(delegate));
}

// start makes repeat calls from the registry do nothing.
void CrashKit::initializeIfNeeded() {
    sharedInstance()->start();
}

void CrashKit::disableUninitializedKitMessaging() {
    CRKUserLoggingDisableUninitializedMessaging();
}

void CrashKit::start() {
    // Checked before started_ is set, so a call made after collection has been enabled can still
    // start the kit.
    if (!ReportKit::isCrashKitCollectionEnabled()) {
        platform::logf("[CrashKit] Not starting up because data collection is disabled");
        return;
    }
    {
        // The flag is flipped under the lock, so only the first caller goes on and everything
        // below runs once per instance.
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
    }
    // Taken before any other work, so the profiling mark handed to the controller covers the whole
    // start.
    const double mark = platform::Clock::now();
    platform::logf("[CrashKit] Version %s (%s)", kDisplayVersion, kBuildVersion);
    // The upload path is used only when the settings name a configured reports endpoint. This
    // answer also decides which submission factory is used below.
    const bool uploads =
        RKTSettingsOnboardingManager::isConfiguredEndpoint(downloadedSettings().reportsEndpoint());
    if (!uploads) platform::logf("[CrashKit] no report server configured: reports stay on disk");
    if (debugMode())
        platform::logf("[CrashKit] Running on %s, %s (%s)", RKTHostModelName().value_or("(null)").c_str(),
                       RKTHostOperatingSystemDisplayVersion().c_str(),
                       RKTHostOperatingSystemBuildVersion().value_or("(null)").c_str());
    std::weak_ptr<CrashKit> weak = weak_from_this();
    // Posted to the main run loop, so the checks run after start returns and see a delegate set
    // just after it. The capture is weak, so a reset instance is not kept alive.
    platform::RunLoop::main().post([weak] {
        auto self = weak.lock();
        auto d = self ? self->delegate() : nullptr;
        if (!d) return;
        if (d->didDetectCrashDuringPreviousExecution_report || d->didDetectCrashDuringPreviousExecution)
            platform::logf(
                "[CrashKit] The CrashKit delegate '%p' implements deprecated methods.  Please see "
                "CrashKit for details.",
                static_cast<void*>(d.get()));
        // Each delegate callback is an optional function member and is tested before it is called.
        if (d->canUseBackgroundSessions && d->canUseBackgroundSessions(*self) && CRKApplicationIsExtension())
            platform::logf(
                "[CrashKit] Background sessions are not supported in extensions. Please see CrashKit "
                "for details.");
    });
    auto files = std::make_shared<CRKFileManager>();
    const auto helpers = companions();
    std::shared_ptr<CRKBetaController> beta;
    // The beta controller takes this kit as a weak delegate. A failed beta start is only logged;
    // the controller is still kept, and its token is read below.
    if (CRKBetaController::isBetaSupported()) {
        beta = CRKBetaController::initWithDelegate(weak_from_this());
        if (!beta->start()) platform::logf("[CrashKit] Beta could not be initialized");
    }
    // A companion factory wins over the upload path, even when an endpoint is configured.
    auto submission = helpers.submissionFactory;
    if (!submission && uploads) {
        std::weak_ptr<CrashKit> kit = weak_from_this();
        CRKUploadSubmissionOptions options;
        // Both options capture the kit weakly and read live state each time they are called, so a
        // key set after start, or a controller stored only later, is seen when the uploader asks.
        options.APIKey = [kit]() -> std::optional<std::string> {
            auto self = kit.lock();
            return self ? self->APIKey() : std::nullopt;
        };
        options.canUseBackgroundSessions = [kit] {
            auto self = kit.lock();
            auto controller = self ? self->crashReportingController() : nullptr;
            return controller && self->reportingControllerCanUseBackgroundSessions(*controller);
        };
        submission = CRKUploadSubmissionFactory(options);
    } else if (!submission) {
        // Nothing to send to: the reports wait on disk for a build that names a server.
        submission = [](CRKCrashReportingController&) { return std::shared_ptr<CRKReportSubmission>(); };
    }
    // Built outside mutex_ and then stored under it. A stored controller is what isCrashKitStarted
    // and setDelegate treat as started.
    auto controller = CRKCrashReportingController::initWithFileManager_delegate(files, weak_from_this(),
                                                                                submission, helpers.prompt);
    {
        std::lock_guard lock(mutex_);
        // Stored before the controller's start, so callbacks made during that start can reach the
        // controller through crashReportingController, for example the upload option
        // canUseBackgroundSessions.
        betaController_ = beta;
        crashReportingController_ = controller;
    }
    const auto betaToken = beta ? beta->betaToken() : std::nullopt;
    // A failed start is only logged. The controller stays stored, so isCrashKitStarted still
    // answers true.
    if (!controller->startWithProfilingMark_betaToken(mark, betaToken))
        platform::logf("[CrashKit] Crash reporting could not be initialized");
    // Started even when a quit came while the start held the launch (for an urgent report): the launch's
    // install, launch and crash events are written by nothing else, and no later launch writes them. Its
    // uploader sends nothing once the quit has begun, so they wait on disk for a later launch.
    if (platform::Quit::hasBegun())
        platform::logf(
            "[CrashKit] The quit has begun: the analytics kit records this launch's events for a "
            "later launch to send");
    // The analytics kit is started after the controller's start, which noted the crashes of
    // earlier launches in the ledger. The owed list is therefore complete before it is told.
    sendToUsageKit("startWithBetaToken:", {betaToken ? platform::Value(*betaToken) : platform::Value()});
    tellUsageKitOfOwedCrashes(*controller);
}

void CrashKit::tellUsageKitOfOwedCrashes(CRKCrashReportingController& controller) {
    if (!usageKitTakesCrashes()) return;
    // Every crash still owed, whichever launch found it: one that ended (a quit, a crash) before the
    // analytics kit had the event on disk left it owed. A crash counts as told only once the analytics
    // kit says its event is on disk; until then a later launch tells it again.
    std::weak_ptr<CRKCrashEventLedger> ledger = controller.crashEventLedger();
    // The observer is added before the owed crashes are sent, so a settled notification posted
    // during the sends is not missed.
    auto observation = platform::NotificationCenter::defaultCenter().addObserver(
        RKTCrashEventSettledNotification, nullptr, [ledger](const platform::Notification& notification) {
            // A notification without a string session_id, or one arriving after the ledger is
            // gone, marks nothing.
            const auto* session = notification.userInfo["session_id"].string();
            if (auto owner = ledger.lock(); owner && session) owner->markTold(*session);
        });
    {
        std::lock_guard lock(mutex_);
        // The observation is held by the kit under mutex_, so the observer lasts as long as the
        // kit keeps it.
        crashEventSettled_ = std::move(observation);
    }
    // Told here, on the thread that started the kits, before the start returns.
    for (const auto& crash : controller.crashEventLedger()->owedCrashes()) tellUsageKitOfCrash(crash);
}

std::optional<std::string> CrashKit::APIKey() {
    return ReportKit::sharedSDK().APIKey();
}

std::string CrashKit::installID() {
    // An ID found in the older defaults file wins over the registry's ID.
    if (auto historic = historicInstallID()) return *historic;
    return ReportKit::sharedSDK().installID();
}

bool CrashKit::isFirstInstall() {
    return ReportKit::sharedSDK().isFirstInstall();
}

bool CrashKit::debugMode() {
    return ReportKit::sharedSDK().debug();
}

void CrashKit::setDebugMode(bool) {
    // The registry's flag is only ever switched on from here, whatever the argument.
    ReportKit::sharedSDK().setDebug(true);
    if (isCrashKitStarted())
        platform::logf("[CrashKit] Warning, consider enabling debug mode before starting CrashKit");
}

std::shared_ptr<CrashKitDelegate> CrashKit::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void CrashKit::setDelegate(std::shared_ptr<CrashKitDelegate> delegate) {
    // The swap and the started check happen under one lock, and the warning is logged outside it.
    // The delegate is replaced even after start; the delegate methods below read delegate() on
    // each call, so later callbacks use the new one.
    bool started;
    {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
        started = crashReportingController_ != nullptr;
    }
    if (started)
        platform::logf(
            "[CrashKit] Warning, setting delegate after start. Make sure to set the CrashKit delegate "
            "before calling startWithAPIKey:.., or +[ReportKit with...] to avoid missing some delegate "
            "callbacks.");
}

bool CrashKit::isCrashKitStarted() const {
    std::lock_guard lock(mutex_);
    return crashReportingController_ != nullptr;
}

std::shared_ptr<CRKBetaController> CrashKit::betaController() const {
    std::lock_guard lock(mutex_);
    return betaController_;
}

std::shared_ptr<CRKCrashReportingController> CrashKit::crashReportingController() const {
    std::lock_guard lock(mutex_);
    return crashReportingController_;
}

void CrashKit::setUserIdentifier(const platform::Value& value) {
    CRKUserLoggingRecordInternalKeyValue(prefixed(".user-id"), value);
}
void CrashKit::setUserName(const platform::Value& value) {
    CRKUserLoggingRecordInternalKeyValue(prefixed(".user-name"), value);
}
void CrashKit::setUserEmail(const platform::Value& value) {
    CRKUserLoggingRecordInternalKeyValue(prefixed(".user-email"), value);
}
void CrashKit::setDevelopmentPlatformName(const platform::Value& value) {
    CRKUserLoggingRecordInternalKeyValue(prefixed(".development-platform-name"), value);
}
void CrashKit::setDevelopmentPlatformVersion(const platform::Value& value) {
    CRKUserLoggingRecordInternalKeyValue(prefixed(".development-platform-version"), value);
}
std::optional<std::string> CrashKit::developmentPlatformName() {
    // The value only goes into the user log and is not kept here, so both getters always return
    // nothing.
    platform::logf("[CrashKit] developmentPlatformName is write-only");
    return std::nullopt;
}
std::optional<std::string> CrashKit::developmentPlatformVersion() {
    platform::logf("[CrashKit] developmentPlatformVersion is write-only");
    return std::nullopt;
}
void CrashKit::setObjectValue_forKey(const platform::Value& value, const std::string& key) {
    CRKUserLoggingRecordUserKeyValue(key, value);
}
void CrashKit::setIntValue_forKey(int value, const std::string& key) {
    // The int is widened to long long, and the float below to double, so every typed setter ends
    // in the one Value path.
    setObjectValue_forKey(platform::Value(static_cast<long long>(value)), key);
}
void CrashKit::setBoolValue_forKey(bool value, const std::string& key) {
    setObjectValue_forKey(platform::Value(value), key);
}
void CrashKit::setFloatValue_forKey(float value, const std::string& key) {
    setObjectValue_forKey(platform::Value(static_cast<double>(value)), key);
}

void CrashKit::recordError(const platform::Error& error) {
    recordError_withAdditionalUserInfo(error, std::nullopt);
}

void CrashKit::recordError_withAdditionalUserInfo(
    const platform::Error& error, const std::optional<platform::Value::Dictionary>& userInfo) {
    // A missing dictionary is passed as an empty one, so the recorder always gets a dictionary.
    const platform::Value::Dictionary copy = userInfo.value_or(platform::Value::Dictionary{});
    CRKUserLoggingRecordError(&error, copy);
}

void CrashKit::recordCustomExceptionName_reason_frameArray(const std::string& name, const std::string& reason,
                                                           const std::vector<CRKStackFrame>& frameArray) {
    // Each public frame is copied field by field into the recorder's frame type. Order is kept, so
    // the first frame given stays first.
    std::vector<CRKExceptionFrame> frames;
    frames.reserve(frameArray.size());
    for (const CRKStackFrame& frame : frameArray) {
        CRKExceptionFrame copy;
        copy.address = frame.address;
        copy.symbol = frame.symbol;
        copy.offset = frame.offset;
        copy.library = frame.library;
        copy.fileName = frame.fileName;
        copy.lineNumber = frame.lineNumber;
        frames.push_back(std::move(copy));
    }
    CRKExceptionRecord(4, name.c_str(), reason.c_str(), frames, false);
}

void CrashKit::logEvent(const std::string& name) {
    logEvent_attributes(name, std::nullopt);
}

void CrashKit::logEvent_attributes(const std::string& name,
                                   const std::optional<platform::Value::Dictionary>& attributes) {
    // Forwarded only when the analytics kit is present and answers the selector; otherwise the
    // event is dropped.
    sendToUsageKit("logCustomEventWithName:customAttributes:",
                   {platform::Value(name), attributes ? platform::Value(*attributes) : platform::Value()});
}

// Each of these class-level forwarders resolves the shared instance, creating it when needed, so
// they work before start.
void CrashKit::Class::setUserIdentifier(const platform::Value& value) {
    sharedInstance()->setUserIdentifier(value);
}
void CrashKit::Class::setUserName(const platform::Value& value) {
    sharedInstance()->setUserName(value);
}
void CrashKit::Class::setUserEmail(const platform::Value& value) {
    sharedInstance()->setUserEmail(value);
}
void CrashKit::Class::setDevelopmentPlatformName(const platform::Value& value) {
    sharedInstance()->setDevelopmentPlatformName(value);
}
void CrashKit::Class::setDevelopmentPlatformVersion(const platform::Value& value) {
    sharedInstance()->setDevelopmentPlatformVersion(value);
}
std::optional<std::string> CrashKit::Class::developmentPlatformName() {
    return sharedInstance()->developmentPlatformName();
}
std::optional<std::string> CrashKit::Class::developmentPlatformVersion() {
    return sharedInstance()->developmentPlatformVersion();
}
void CrashKit::Class::setObjectValue_forKey(const platform::Value& value, const std::string& key) {
    sharedInstance()->setObjectValue_forKey(value, key);
}
void CrashKit::Class::setIntValue_forKey(int value, const std::string& key) {
    sharedInstance()->setIntValue_forKey(value, key);
}
void CrashKit::Class::setBoolValue_forKey(bool value, const std::string& key) {
    sharedInstance()->setBoolValue_forKey(value, key);
}
void CrashKit::Class::setFloatValue_forKey(float value, const std::string& key) {
    sharedInstance()->setFloatValue_forKey(value, key);
}
void CrashKit::Class::logEvent(const std::string& name) {
    sharedInstance()->logEvent(name);
}
void CrashKit::Class::logEvent_attributes(const std::string& name,
                                          const std::optional<platform::Value::Dictionary>& attributes) {
    sharedInstance()->logEvent_attributes(name, attributes);
}

void CrashKit::crash() {
    // Traps at once, to exercise the crash path; it does not return.
    __builtin_trap();
}

void CrashKit::throwException() {
    CRKExceptionRaiseTestException();
}

// The installer and handler strings are joined into one script. Because JavaScript hoists function
// declarations, the installer can assign crashkitOnError before the handler's text appears.
std::string CrashKit::errorCaptureUserScriptSource() {
    // The page's own handlers are kept and still called; a page that sets its own onerror while loading
    // has it saved when the load ends, and the kit's goes back in its place.
    static const char* const installer =
        "var crashkitOriginalOnLoad = window.onload;\n"
        "var crashkitOriginalOnError = window.onerror;\n"
        "window.onerror = crashkitOnError;\n"
        "window.onload = crashkitOnLoad;\n"
        "function crashkitOnLoad() {\n"
        "    if (window.onerror !== crashkitOnError) {\n"
        "        crashkitOriginalOnError = window.onerror;\n"
        "    }\n"
        "    window.onerror = crashkitOnError;\n"
        "    if (typeof crashkitOriginalOnLoad === 'function') {\n"
        "        crashkitOriginalOnLoad();\n"
        "    }\n"
        "}\n";
    // Only msg, url, line and column are posted; the error object is not sent. The saved original
    // handler is then called with all five arguments.
    static const char* const handler =
        "function crashkitOnError(msg, url, line, column, error) {\n"
        "    var report = {msg: msg, url: url, line: line, column: column};\n"
        "    window.webkit.messageHandlers.crashkit.postMessage(report);\n"
        "    if (typeof crashkitOriginalOnError === 'function') {\n"
        "        crashkitOriginalOnError(msg, url, line, column, error);\n"
        "    }\n"
        "}\n";
    return platform::format("%s%s", installer, handler);
}

void CrashKit::monitorErrorsForWKWebViewConfiguration(const platform::WebViewConfiguration& configuration) {
    const auto& controller = configuration.userContentController;
    // A configuration without a user content controller is logged and left untouched.
    if (!controller) {
        platform::logf("[CrashKit] Unable to monitor %s", configuration.description().c_str());
        return;
    }
    // The handler is added before the script check, so when that check fails the handler stays
    // registered while no script is added.
    controller->addScriptMessageHandler(sharedInstance(), kScriptMessageHandlerName);
    // The script is made only where user scripts exist.
    if (!RKTKitClass::classNamed("WKUserScript")) {
        platform::logf("[CrashKit] Unable to monitor %s", configuration.description().c_str());
        return;
    }
    controller->addUserScript(
        {errorCaptureUserScriptSource(), platform::UserScript::InjectionTime::AtDocumentEnd, true});
}

void CrashKit::didReceiveScriptMessage(const std::string&, const platform::Value& body) {
    userContentController_didReceiveScriptMessage(body);
}

void CrashKit::userContentController_didReceiveScriptMessage(const platform::Value& body) {
    // A body that is not a dictionary is logged and dropped.
    if (!body.dictionary()) {
        platform::logf("[CrashKit] Unable to record exception from WKWebView");
        return;
    }
    const auto& message = body["msg"];
    // A msg that is not a string is recorded by its description instead, so there is always a
    // reason. The frame list is empty because the page sends no stack.
    const std::string reason = message.string() ? *message.string() : message.description();
    CRKExceptionRecord(3, "exception", reason.c_str(), {}, false);
}

// Answers the controller's question: yes only when the delegate supplies didDetectCrash.
bool CrashKit::shouldInstallCrashCallback() {
    auto d = delegate();
    return d && d->didDetectCrash;
}

void CrashKit::detectedCrash() {
    auto d = delegate();
    if (d && d->didDetectCrash) d->didDetectCrash(*this);
}

std::optional<std::string> CrashKit::APIKeyForCrashReportingController(CRKCrashReportingController&) {
    return APIKey();
}
std::string CrashKit::installIDForCrashReportingController(CRKCrashReportingController&) {
    return installID();
}
bool CrashKit::isFirstInstallForCrashReportingController(CRKCrashReportingController&) {
    return isFirstInstall();
}
CRKCrashSettings CrashKit::settingsForCrashReportingController(CRKCrashReportingController&) {
    // A companion settings reader wins. Otherwise the latest downloaded settings are converted on
    // each call, so a later download is seen by the next request.
    if (auto read = companions().settings) return read();
    return CRKCrashSettingsFromSettings(downloadedSettings());
}

bool CrashKit::reportingControllerCanUseBackgroundSessions(CRKCrashReportingController&) {
    auto d = delegate();
    if (d && d->canUseBackgroundSessions) return d->canUseBackgroundSessions(*this);
    // When the delegate gives no answer, background sessions are allowed everywhere except in an
    // application extension.
    return !CRKApplicationIsExtension();
}

bool CrashKit::reportingControllerMustInformDelegateOfReports(CRKCrashReportingController&) {
    auto d = delegate();
    // Any one of the three report callbacks makes the controller wait for the delegate; with none
    // of them, reports go on without asking.
    return d && (d->didDetectReportForLastExecution_completionHandler ||
                 d->didDetectCrashDuringPreviousExecution_report || d->didDetectCrashDuringPreviousExecution);
}

bool CrashKit::reportingController_ensureDeliveryOfUnixSignal(CRKCrashReportingController&, int signal) {
    auto d = delegate();
    // Returns false when there is no delegate or no handler; only the handler's true answer
    // counts.
    return d && d->ensureDeliveryOfUnixSignal && d->ensureDeliveryOfUnixSignal(*this, signal);
}

void CrashKit::reportingController_internalDidDetectReportForLastExecution(
    CRKCrashReportingController& controller, const std::shared_ptr<CRKInternalReport>& internal) {
    // Noted before the report moves on, told once the analytics kit has started (after this kit's
    // controller, which finds the reports): see tellUsageKitOfOwedCrashes.
    if (!internal || !internal->isCrash() || !usageKitTakesCrashes()) return;
    controller.crashEventLedger()->noteCrash(*internal);
}

std::optional<platform::Value::Dictionary> CrashKit::analyticsMetadataForLaunch(
    CRKCrashReportingController&, const std::optional<std::string>& betaToken) {
    auto usageKit = RKTKitClass::classNamed("UsageKit");
    // Metadata is given only when the kit both provides it and takes crashes. An answer that is
    // not a dictionary counts as none.
    if (!usageKit || !usageKit->respondsToSelector(kLaunchMetadataSelector) || !usageKitTakesCrashes())
        return std::nullopt;
    const platform::Value metadata = usageKit->performSelector(
        kLaunchMetadataSelector, {betaToken ? platform::Value(*betaToken) : platform::Value()});
    if (const auto* dictionary = metadata.dictionary()) return *dictionary;
    return std::nullopt;
}

void CrashKit::reportingController_didDetectReportForLastExecution_completionHandler(
    CRKCrashReportingController& controller, const std::shared_ptr<CRKInternalReport>& internal,
    std::function<void(bool)> completion) {
    auto d = delegate();
    std::shared_ptr<CRKReport> report;
    // This callback has no completion. It is posted to the main run loop and has no part in the
    // submit decision.
    if (d && d->didDetectReportForLastExecution) {
        report = std::make_shared<CRKReport>(internal, true);
        platform::RunLoop::main().post([d, report] { d->didDetectReportForLastExecution(report); });
    }
    // With no deciding callback, the report is submitted at once.
    if (!reportingControllerMustInformDelegateOfReports(controller)) {
        completion(true);
        return;
    }
    // Reached only after the must-inform check, which needs a delegate. A report already built for
    // the informing callback is reused, so both callbacks see the same object.
    if (!report) report = std::make_shared<CRKReport>(internal);
    // With a completion-handler callback the delegate decides. When only the deprecated callbacks
    // exist, the report is submitted at once.
    if (d->didDetectReportForLastExecution_completionHandler)
        d->didDetectReportForLastExecution_completionHandler(report, completion);
    else
        completion(true);
    auto self = shared_from_this();
    // The deprecated callbacks are posted after the submit choice, so they only inform. The
    // captured shared_from_this keeps the kit alive until they run.
    platform::RunLoop::main().post([d, self, report] {
        if (d->didDetectCrashDuringPreviousExecution_report)
            d->didDetectCrashDuringPreviousExecution_report(*self, report);
        if (d->didDetectCrashDuringPreviousExecution) d->didDetectCrashDuringPreviousExecution(*self);
    });
}

std::optional<std::string> CrashKit::APIKeyForBetaController(CRKBetaController&) {
    return APIKey();
}

std::optional<CRKBetaSettings> CrashKit::settingsForBetaController(CRKBetaController&) {
    // Read fresh on each request, so the beta controller sees the latest downloaded endpoint and
    // suspend duration.
    const CRKSettings settings = downloadedSettings();
    CRKBetaSettings beta;
    beta.betaEndpoint = settings.betaEndpoint();
    const platform::Number duration = settings.betaSuspendDuration();
    beta.betaSuspendDuration = duration.doubleValue();
    return beta;
}

}  // namespace reporting
