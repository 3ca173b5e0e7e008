/*
 * Drives crash reporting for one launch. The controller checks the settings, prepares this
 * launch's report folder and launch marker, starts the crash context with data drawn from its
 * delegate and settings, and then works through reports left by earlier launches. Work on files
 * and submissions is serialised on a queue that runs one operation at a time, while prompts and
 * delayed checks run on the main run loop. Callbacks hold the controller weakly and end quietly
 * once it is gone. A stop flag, set from the termination handler, makes queued loops leave the
 * remaining reports for a later launch; the user's prompt answer is an atomic shared by both
 * queues.
 */
#include "reporting/crash/controller/CRKCrashReportingController.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/storage/Files.h"
#include "platform/system/Application.h"
#include "platform/system/DesktopServices.h"
#include "reporting/core/RKTApplication.h"
#include "reporting/core/RKTFileUtility.h"
#include "reporting/core/RKTSettingsOnboardingManager.h"
#include "reporting/core/ReportKit.h"
#include "reporting/crash/CRKApplication.h"
#include "reporting/crash/CRKContext.h"
#include "reporting/crash/CRKIdentity.h"
#include "reporting/crash/CRKSDKLog.h"
#include "reporting/crash/capture/CRKException.h"
#include "reporting/crash/capture/CRKSignal.h"
#include "reporting/crash/capture/CRKUserLogging.h"

namespace reporting {

namespace {

// Names of the notifications that setupStateNotifications observes to keep the in-background key
// up to date.
constexpr const char* kWillBecomeActive = "NSApplicationWillBecomeActiveNotification";
constexpr const char* kDidResignActive = "NSApplicationDidResignActiveNotification";

// The extra logging in the paths below is printed only when the SDK reports debug mode.
bool debugMode() {
    return ReportKit::sharedSDK().debug();
}

// Function-local statics are built on first use, so CRKSetAnalyticsEventRegistration works even
// before any controller exists.
std::mutex& registrationMutex() {
    static std::mutex mutex;
    return mutex;
}

// The registrar given to CRKSetAnalyticsEventRegistration; it is read or replaced only under
// registrationMutex.
CRKAnalyticsEventRegistration& registration() {
    static CRKAnalyticsEventRegistration value;
    return value;
}

// The signal's bit in the exception mask the crash context watches: the exception kind a signal of
// that kind stands for (bad access, bad instruction, arithmetic, software, breakpoint, crash).
uint32_t machMaskForSignal(int signal) {
    // machExceptionMask ORs these bits together. A delegate that wants SIGSEGV and SIGABRT
    // delivered gives (1<<1)|(1<<10) = 1026. SIGBUS adds nothing more, since it shares the
    // bad-access bit, and an unlisted signal contributes 0.
    switch (signal) {
        case SIGBUS:
        case SIGSEGV:
            return 1u << 1;  // bad access
        case SIGILL:
            return 1u << 2;  // bad instruction
        case SIGFPE:
            return 1u << 3;  // arithmetic
        case SIGSYS:
            return 1u << 5;  // software
        case SIGTRAP:
            return 1u << 6;  // breakpoint
        case SIGABRT:
            return 1u << 10;  // crash
        default:
            return 0;
    }
}

// The write is queued behind earlier log work on the context's logging queue. Before the context
// has started there is no queue, so the value is dropped. The key is copied into the block and the
// value moved in, so both outlive the caller.
void logInternalKeyOnLoggingQueue(const std::string& key, std::string value) {
    auto queue = CRKSharedContext().loggingQueue;
    if (!queue) return;
    queue->async([key, value = std::move(value)] { CRKUserLoggingWriteInternalKeyValue(key, value); });
}

// The launch marker is an empty file whose presence is all it says: made once, with no copy to rename
// and nothing to flush (a marker lost with the machine's power only makes a report wait for a prompt).
void touchLaunchMarker(const std::string& path) {
    // Checking first leaves an existing marker as it was, so its presence still tells the next
    // launch that this one did not reach its first run-loop pass.
    if (platform::Files::exists(path)) return;
    const int fd = RKTOpenRegularFileForWriting(path, O_WRONLY);
    if (fd >= 0) ::close(fd);
}

std::string millisecondsSince(double mark) {
    return platform::format("%f", (platform::Clock::now() - mark) * 1000.0);
}

// The desktop's modal alert with the prompt's buttons; its answer is the chosen button's.
class DesktopPrompt : public CRKPermissionPrompt {
public:
    long runModal(const std::string& title, const std::string& message,
                  const std::vector<std::string>& buttons) override {
        platform::logf("[CrashKit:Crash] Send prompt: %s - %s", title.c_str(), message.c_str());
        auto desktop = platform::DesktopServices::current();
        const auto chosen =
            desktop ? desktop->runModalAlertWithButtons(title, message, buttons) : std::nullopt;
        // Missing desktop services, no choice, or an index past the buttons all answer kNoAnswer.
        // Otherwise the index is offset from kFirstButton, so the second button answers
        // kFirstButton + 1.
        if (!chosen || *chosen >= buttons.size()) return kNoAnswer;
        return kFirstButton + static_cast<long>(*chosen);
    }
};

}  // namespace

std::shared_ptr<CRKPermissionPrompt> CRKDesktopPermissionPrompt() {
    return std::make_shared<DesktopPrompt>();
}

// A controller copies the registrar only once, in its first registerAnalyticsEventListener, so a
// later replacement does not reach a controller that has already registered.
void CRKSetAnalyticsEventRegistration(CRKAnalyticsEventRegistration value) {
    std::lock_guard lock(registrationMutex());
    registration() = std::move(value);
}

// Internal key names are the reverse-domain prefix followed by a fixed suffix.
std::string CRKCrashReportingController::kitStartTimeKey() {
    return std::string(CRKReverseDomainPrefix) + ".kit-start-time";
}
std::string CRKCrashReportingController::firstRunLoopTimeKey() {
    return std::string(CRKReverseDomainPrefix) + ".first-run-loop-time";
}
std::string CRKCrashReportingController::inBackgroundKey() {
    return std::string(CRKReverseDomainPrefix) + ".in-background";
}

// The controller must live in a shared_ptr, because later methods call weak_from_this and
// shared_from_this. The ledger is built from the file manager's structure path before the manager
// is moved in. A null prompt falls back to the desktop alert. Limiting the queue to one operation
// is what serialises all the report handling below.
std::shared_ptr<CRKCrashReportingController> CRKCrashReportingController::initWithFileManager_delegate(
    std::shared_ptr<CRKFileManager> fileManager, std::weak_ptr<CRKCrashReportingControllerDelegate> delegate,
    SubmissionFactory submissionFactory, std::shared_ptr<CRKPermissionPrompt> prompt) {
    std::shared_ptr<CRKCrashReportingController> controller(new CRKCrashReportingController());
    controller->crashEventLedger_ = std::make_shared<CRKCrashEventLedger>(fileManager->structurePath());
    controller->fileManager_ = std::move(fileManager);
    controller->delegate_ = std::move(delegate);
    controller->submissionFactory_ = std::move(submissionFactory);
    controller->prompt_ = prompt ? std::move(prompt) : CRKDesktopPermissionPrompt();
    controller->operationQueue_ =
        OperationQueue::create(std::string(RKTMakerReverseDomainPrefix) + ".crashkit.mac.work-queue");
    controller->operationQueue_->setMaxConcurrentOperationCount(1);
    return controller;
}

CRKCrashReportingController::~CRKCrashReportingController() {
    // Removes the handler added in startWithProfilingMark_betaToken, so the application stops
    // calling into this controller.
    platform::Application::removeTerminationRequestHandler(terminationRequestHandler_);
}

void CRKCrashReportingController::stopPreparingReports() {
    // The flag is set first so that loops already queued stop at their next check. The submission
    // is copied out under the mutex and told to stop outside it, so its stop does not run while
    // the mutex is held.
    stopping_.store(true);
    std::shared_ptr<CRKReportSubmission> submission;
    {
        std::lock_guard lock(reportsControllerMutex_);
        submission = reportsController_;
    }
    if (submission) submission->stopPreparingReports();
}

const CRKCrashSettings& CRKCrashReportingController::settings() {
    // The delegate is asked once per controller. With no delegate, the default-constructed
    // settings stay for the rest of the run.
    std::call_once(settingsOnce_, [this] {
        if (auto d = delegate()) settings_ = d->settingsForCrashReportingController(*this);
    });
    return settings_;
}

std::shared_ptr<CRKReportSubmission> CRKCrashReportingController::reportsController() {
    // Creation is lazy and under the mutex, so callers on the queue and on the main loop share one
    // submission. After reportsControllerDidCompleteAllSubmissions resets it, the next call builds
    // a fresh one through the factory.
    std::lock_guard lock(reportsControllerMutex_);
    if (!reportsController_ && submissionFactory_) {
        reportsController_ = submissionFactory_(*this);
        // Made after the stop (the last one had finished its work): it prepares nothing either.
        if (reportsController_ && stopping_.load()) reportsController_->stopPreparingReports();
    }
    // A factory that answers none has said why itself (no report server configured).
    if (!reportsController_ && !submissionFactory_) {
        // Without a factory, the note is logged once per process, however many calls find no
        // submission.
        static std::once_flag told;
        std::call_once(told, [] {
            platform::logf(
                "[CrashKit:Crash] No report submission in this build; reports are kept for a later one");
        });
    }
    return reportsController_;
}

bool CRKCrashReportingController::delegateNeedsToBeInformedOfReports() {
    auto d = delegate();
    return d && d->reportingControllerMustInformDelegateOfReports(*this);
}

bool CRKCrashReportingController::needsToPrompt() {
    const unsigned choice = promptChoice_.load();
    // Once the user has chosen Send or Always Send in this run there is no more prompting.
    // NotAsked and DoNotSend fall through to the setting.
    if (choice == Send || choice == AlwaysSend) return false;
    return settings().userPromptEnabled;
}

bool CRKCrashReportingController::canProcessUrgentReports() {
    // An urgent report comes from a launch that left its marker behind. It is sent at once only
    // when neither the user nor the delegate must be asked first.
    return settings().canProcessUrgentReports && !needsToPrompt() && !delegateNeedsToBeInformedOfReports();
}

uint32_t CRKCrashReportingController::machExceptionMask() {
    auto d = delegate();
    if (!d) return 0;
    uint32_t mask = 0;
    // Each handled signal the delegate wants delivered adds its exception bit. Without a delegate
    // the mask is 0.
    CRKSignalEnumerateHandledSignals([&](int, int signal) {
        if (d->reportingController_ensureDeliveryOfUnixSignal(*this, signal))
            mask |= machMaskForSignal(signal);
    });
    return mask;
}

std::string CRKCrashReportingController::launchMarkerPath() const {
    return CRKPathByAppendingComponent(fileManager_->structurePath(), "launchmarker");
}

bool CRKCrashReportingController::startWithProfilingMark_betaToken(
    double profilingMark, const std::optional<std::string>& betaToken) {
    // Without a bundle identifier nothing is started and no stored report is touched.
    if (RKTApplicationGetBundleIdentifier().empty()) {
        platform::logf("[CrashKit] An application must have a valid bundle idenifier in its Info.plist");
        return false;
    }
    if (!settings().crashReportingEnabled) {
        platform::logf("[CrashKit:Crash] Reporting is disabled");
        // Turning reporting off removes every stored report and folder, not only this launch's.
        fileManager_->removeContentsOfAllPaths();
        return false;
    }
    // The legacy folders go before this launch's folders are made: queued behind them, a removal could
    // take a folder this run has just prepared.
    fileManager_->removeLegacyDirectories();
    if (!fileManager_->prepareForNewLaunch()) return false;

    const std::string marker = launchMarkerPath();
    // The marker is removed on the main run loop's first pass after start-up, so finding it means
    // the previous launch ended before then. Its reports are then passed as urgent below.
    const bool lastLaunchFailed = platform::Files::exists(marker);
    if (lastLaunchFailed) {
        if (debugMode())
            platform::logf(
                "[CrashKit:Crash] Last launch failed: this may indicate a crash shortly after app launch.");
    } else {
        touchLaunchMarker(marker);
    }
    // The listing is taken before setupCurrentReport makes this launch's folder.
    const auto earlierReports = fileManager_->activePathContents();
    // Before any report moves: a told crash is remembered only while its report may be found again.
    std::set<std::string> stillFound;
    // The ledger is matched by folder name, the last component of each path.
    for (const auto& path : earlierReports) stillFound.insert(platform::Files::lastPathComponent(path));
    crashEventLedger_->tidy(stillFound);
    // Held weakly: the signal's thread may run the handler while the kit is let go.
    if (terminationRequestHandler_ == 0) {
        std::weak_ptr<CRKCrashReportingController> weak = weak_from_this();
        terminationRequestHandler_ = platform::Application::addTerminationRequestHandler([weak] {
            if (auto self = weak.lock()) self->stopPreparingReports();
        });
    }

    if (!setupCurrentReport()) platform::logf("[CrashKit:Crash] Unable to setup a new report");
    auto d = delegate();
    // Kept before anything else can crash this launch: the preparation of an earlier report below may.
    if (currentReport_ && d)
        if (const auto metadata = d->analyticsMetadataForLaunch(*this, betaToken))
            crashEventLedger_->keepLaunchMetadata(currentReport_->path(), *metadata);
    // If the context fails to start, the current report is dropped and the method answers false.
    // Earlier reports are still handled below.
    if (currentReport_ && !startCrashReporter(d ? d->APIKeyForCrashReportingController(*this) : std::nullopt,
                                              betaToken, profilingMark)) {
        platform::logf("[CrashKit:Crash] Unable to start crash reporter");
        currentReport_.reset();
    }
    for (const auto& path : earlierReports) {
        if (stopping_.load()) break;  // the rest stay in the active folder for a later launch
        // lastLaunchFailed is passed as the urgency of every earlier report.
        processExistingActiveReportPath(path, lastLaunchFailed);
    }
    handleExistingFilesInProcessing();
    handleExistingFilesInPrepared();
    // The start time is recorded only when this launch's report is live, through the logging queue
    // the context has just created.
    if (currentReport_) logInternalKeyOnLoggingQueue(kitStartTimeKey(), millisecondsSince(profilingMark));
    return currentReport_ != nullptr;
}

bool CRKCrashReportingController::setupCurrentReport() {
    // The marker is touched before the folder is made; the execution identifier names both the
    // folder and the report.
    touchLaunchMarker(launchMarkerPath());
    const std::string identifier = ReportKit::sharedSDK().executionIdentifier();
    const auto path = fileManager_->setupNewPathForExecutionIdentifier(identifier);
    if (!path) return false;
    currentReport_ = CRKInternalReport::initWithPath_executionIdentifier(*path, identifier);
    return currentReport_ != nullptr;
}

bool CRKCrashReportingController::startCrashReporter(const std::optional<std::string>& APIKey,
                                                     const std::optional<std::string>& betaToken,
                                                     double profilingMark) {
    if (!currentReport_) return false;
    auto d = delegate();
    const auto& current = settings();
    // The context copies the texts it is given.
    std::vector<std::string> texts;
    // The c_str pointers stored in data point into these strings. Reserving room for all five keep
    // calls stops push_back from reallocating and moving them, which for short strings held inline
    // would leave earlier pointers dangling. They only need to live until CRKContextInitialize
    // returns, since the context copies them.
    texts.reserve(5);
    auto keep = [&](std::string text) {
        texts.push_back(std::move(text));
        return texts.back().c_str();
    };
    CRKContextInitData data;
    data.apiKey = keep(APIKey.value_or(""));
    data.deliveryDelegate = nullptr;
    data.firstInstall = d && d->isFirstInstallForCrashReportingController(*this);
    // The crash handler calls back only when the application's delegate wants to hear of the crash.
    data.crashCallbackTarget = d && d->shouldInstallCrashCallback() ? this : nullptr;
    data.customBundleId = nullptr;
    data.rootPath = keep(currentReport_->path());
    data.sessionId = keep(currentReport_->identifier());
    data.installId = keep(d ? d->installIDForCrashReportingController(*this) : "");
    data.betaToken = keep(betaToken.value_or(""));
    data.machExceptionMask = machExceptionMask();
    data.errorReportingEnabled = current.errorReportingEnabled;
    data.customExceptionsEnabled = current.customExceptionsEnabled;
    data.maxCustomExceptions = current.maxCustomExceptions;
    data.errorLogBufferSize = current.errorLogBufferSize;
    data.logBufferSize = current.logBufferSize;
    data.maxCustomKeys = current.maxCustomKeys;
    // On failure, none of the observers, listeners or delayed work below is set up.
    if (!CRKContextInitialize(&data)) return false;
    setupStateNotifications();
    // The analytics listener may also be registered later, when downloaded settings turn the
    // switch on.
    if (current.nimbusCrashKitEnabled) registerAnalyticsEventListener();
    std::weak_ptr<CRKCrashReportingController> weak = weak_from_this();
    // The observer holds the controller weakly; reportKitSettingsDownloaded removes it after the
    // first download.
    settingsObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
        RKTSettingsOnboardingManager::kSettingsAvailableNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->reportKitSettingsDownloaded();
        });
    crashReportingSetupCompleted(profilingMark);
    return true;
}

void CRKCrashReportingController::crashReportingSetupCompleted(double profilingMark) {
    std::weak_ptr<CRKCrashReportingController> weak = weak_from_this();
    // The crash context installs the signal and exception handlers as it starts; two seconds on, once
    // the application's own start-up is done, the handlers are checked (another library may have put
    // its own in their place) and the prompt setting is looked at.
    platform::RunLoop::main().performAfterDelay(kHandlerInstallDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        CRKExceptionCheckHandlers();
        CRKSignalCheckHandlers();
        if (self->settings().userPromptEnabled && !self->delegateNeedsToBeInformedOfReports())
            platform::logf(
                "[CrashKit:Crash] WARNING: the user prompt feature is enabled. As of CrashKit 3.0.0, "
                "implementing a user prompt is the application's responsibility. See CrashKit's notes "
                "about -crashkitDidDetectReportForLastExecution:completionHandler:");
    });
    // A crash before the main loop's first pass leaves the marker in place, and the next launch
    // treats its reports as urgent. That same pass also records the time from start to first run
    // loop.
    const std::string marker = launchMarkerPath();
    platform::RunLoop::main().post([marker, profilingMark] {
        platform::Files::remove(marker);
        logInternalKeyOnLoggingQueue(firstRunLoopTimeKey(), millisecondsSince(profilingMark));
    });
}

void CRKCrashReportingController::setupStateNotifications() {
    // The key starts at "0" through the logging queue. The observers then write it directly as the
    // application becomes active or resigns.
    logInternalKeyOnLoggingQueue(inBackgroundKey(), "0");
    auto& center = platform::NotificationCenter::defaultCenter();
    activeObservation_ = center.addObserver(kWillBecomeActive, nullptr, [](const platform::Notification&) {
        CRKUserLoggingRecordInternalKeyValue(inBackgroundKey(), "0");
    });
    inactiveObservation_ = center.addObserver(kDidResignActive, nullptr, [](const platform::Notification&) {
        CRKUserLoggingRecordInternalKeyValue(inBackgroundKey(), "1");
    });
}

void CRKCrashReportingController::reportKitSettingsDownloaded() {
    auto d = delegate();
    // Fresh settings are read only for the analytics switch; this run keeps the ones it started with.
    if (d && d->settingsForCrashReportingController(*this).nimbusCrashKitEnabled)
        registerAnalyticsEventListener();
    // The observation is removed in a later main-loop pass rather than from inside its own
    // callback.
    platform::RunLoop::main().post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->settingsObservation_.remove();
    });
}

void CRKCrashReportingController::registerAnalyticsEventListener() {
    // The exchange allows at most one registration per controller, even when the start and a
    // settings download both ask. A missing registrar still sets the flag, so later calls do not
    // retry.
    if (registeredAnalyticsEventListener_.exchange(true)) return;
    CRKAnalyticsEventRegistration registrar;
    {
        std::lock_guard lock(registrationMutex());
        registrar = registration();
    }
    if (!registrar) return;
    // Each event becomes one kit-log line after "$A$:". Strings and numbers keep their type; any
    // other value becomes its description text. Name "x" with {a: 1} gives
    // $A$:{"name":"x","parameters":{"a":1.0}}. The replace handler substitutes invalid UTF-8
    // instead of throwing.
    registrar([](const std::string& name, const platform::Value& parameters) {
        nlohmann::json event;
        event["name"] = name;
        nlohmann::json params = nlohmann::json::object();
        if (const auto* dictionary = parameters.dictionary())
            for (const auto& [key, value] : *dictionary) {
                if (const auto* text = value.string())
                    params[key] = *text;
                else if (const auto* number = value.number())
                    params[key] = number->doubleValue();
                else
                    params[key] = value.description();
            }
        event["parameters"] = params;
        const std::string text = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        CRKLog("$A$:%s", text.c_str());
    });
}

void CRKCrashReportingController::processExistingActiveReportPath(const std::string& path, bool urgent) {
    auto report = CRKInternalReport::reportWithPath(path);
    // A report that cannot be read or needs no submission is removed on the queue, after any work
    // already queued for it.
    if (!report || !report->needsToBeSubmitted()) {
        auto files = fileManager_;
        operationQueue_->addOperationWithBlock([files, path] { files->removeItemAtPath(path); });
        return;
    }
    auto d = delegate();
    if (d) d->reportingController_internalDidDetectReportForLastExecution(*this, report);
    // An urgent report goes straight to the submission; the delegate's completion is not awaited.
    if (urgent && canProcessUrgentReports()) {
        if (auto submission = reportsController()) submission->prepareAndSubmitReport(report, true, true);
        return;
    }
    // Without a delegate, a non-urgent report stays in the active folder.
    if (!d) return;
    // A delegate may call its completion more than once; the first call decides.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<CRKCrashReportingController> weak = weak_from_this();
    d->reportingController_didDetectReportForLastExecution_completionHandler(
        *this, report, [weak, report, answered](bool submit) {
            if (answered->exchange(true)) return;
            if (auto self = weak.lock()) self->handleDelegateCompletionForReport(report, submit);
        });
}

void CRKCrashReportingController::handleDelegateCompletionForReport(
    const std::shared_ptr<CRKInternalReport>& report, bool submit) {
    auto self = shared_from_this();
    // The answer is handled on the operation queue, in order with the other report work.
    operationQueue_->addOperationWithBlock([self, report, submit] {
        if (submit) {
            if (self->needsToPrompt()) {
                self->displayPermissionAlertForReport(report);
            } else if (auto submission = self->reportsController()) {
                submission->prepareAndSubmitReport(report, false, true);
            }
            return;
        }
        if (debugMode()) platform::logf("[CrashKit:Crash] Removing report at request of delegate");
        self->removeReport(report);
    });
}

void CRKCrashReportingController::displayPermissionAlertForReport(
    const std::shared_ptr<CRKInternalReport>& report) {
    auto self = shared_from_this();
    // Extensions show no alert; the report is submitted on the queue instead.
    if (CRKApplicationIsExtension()) {
        operationQueue_->addOperationWithBlock([self, report] {
            if (auto submission = self->reportsController())
                submission->prepareAndSubmitReport(report, false, true);
        });
        return;
    }
    const auto& current = settings();
    if (debugMode()) platform::logf("[CrashKit:Crash] Displaying permission alert");
    platform::RunLoop::main().post([self, report, current] {
        // The choice is read again on the main loop, because an earlier prompt of this run may
        // already have been answered.
        const unsigned choice = self->promptChoice_.load();
        if (choice == Send || choice == AlwaysSend)
            return self->handlePromptCompleteForReport(report, true, false);
        if (choice == DoNotSend) return self->handlePromptCompleteForReport(report, false, false);
        std::vector<std::string> buttons{current.promptSend};
        if (current.promptAlwaysSend) buttons.push_back(*current.promptAlwaysSend);
        buttons.push_back(current.promptCancel);
        const long response = self->prompt_->runModal(current.promptTitle, current.promptMessage, buttons);
        if (response == CRKPermissionPrompt::kNoAnswer) {
            // Without the user's answer the report is neither sent nor deleted: it stays where it is,
            // and the next launch asks again.
            platform::logf("[CrashKit:Crash] The send prompt got no answer; the report is kept for later");
            return;
        }
        // Submit is true for 1000, or for 1001 only when an always button was offered. Every other
        // answer stores DoNotSend below.
        const bool submit = response == 1000 || (current.promptAlwaysSend && response == 1001);
        const bool always = current.promptAlwaysSend && response == 1001;
        // The answer counts at once: prompts for later reports of this run, queued behind this one on the
        // main queue, must see it rather than ask again.
        self->promptChoice_ = always ? AlwaysSend : (submit ? Send : DoNotSend);
        self->handlePromptCompleteForReport(report, submit, always);
    });
}

void CRKCrashReportingController::handlePromptCompleteForReport(
    const std::shared_ptr<CRKInternalReport>& report, bool submit, bool markAlways) {
    auto self = shared_from_this();
    operationQueue_->addOperationWithBlock([self, report, submit, markAlways] {
        // A refusal sets DoNotSend and removes the report's folder.
        if (!submit) {
            self->promptChoice_ = DoNotSend;
            if (debugMode()) platform::logf("[CrashKit:Crash] Removing report at request of user");
            self->removeReport(report);
            return;
        }
        if (auto submission = self->reportsController())
            submission->prepareAndSubmitReport(report, false, true);
        if (markAlways) {
            self->promptChoice_ = AlwaysSend;
            platform::logf("should set always submit here");
        } else {
            // A report sent because the user chose "always" keeps that choice.
            unsigned expected = NotAsked;
            self->promptChoice_.compare_exchange_strong(expected, Send);
        }
    });
}

void CRKCrashReportingController::removeReport(const std::shared_ptr<CRKInternalReport>& report) {
    fileManager_->removeItemAtPath(report->path());
}

bool CRKCrashReportingController::stoppedLeaving(const char* what, size_t left) const {
    // Once stopping, logs how many are left. For example, a stop before the third of five paths
    // reports 3, since 5 - 2 = 3.
    if (!stopping_.load()) return false;
    platform::logf("[CrashKit:Crash] Stopped: the %s (%zu) wait for a later launch", what, left);
    return true;
}

void CRKCrashReportingController::handleExistingFilesInProcessing() {
    const auto paths = fileManager_->processingPathContents();
    // The paths are listed now but reloaded and submitted on the queue, one by one.
    if (paths.empty()) return;
    auto self = shared_from_this();
    operationQueue_->addOperationWithBlock([self, paths] {
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            if (self->stoppedLeaving("reports in processing", paths.size() - i)) return;
            // A folder whose report cannot be read (no session identifier) is left for the store to clear.
            auto report = CRKInternalReport::initWithPath(path);
            if (!report) {
                platform::logf("[CrashKit:Crash] Skipping unreadable report at %s", path.c_str());
                continue;
            }
            if (auto submission = self->reportsController())
                submission->prepareAndSubmitReport(report, false, false);
        }
    });
}

void CRKCrashReportingController::handleExistingFilesInPrepared() {
    const auto paths = fileManager_->preparedPathContents();
    // Without a submission the prepared packages stay on disk.
    auto submission = reportsController();
    if (!submission) return;
    auto self = shared_from_this();
    // The uploads start only once the background session has reconnected, and run on the queue.
    submission->attemptToReconnectBackgroundSession([self, paths] {
        self->operationQueue_->addOperationWithBlock([self, paths] {
            for (size_t i = 0; i < paths.size(); ++i) {
                const std::string& path = paths[i];
                if (self->stoppedLeaving("prepared reports", paths.size() - i)) return;
                // A path listed before the callback may have gone by then, so it is checked first.
                if (!platform::Files::exists(path)) continue;
                // The submission is fetched again here, because it may have been reset after all
                // submissions completed.
                if (auto current = self->reportsController())
                    current->uploadPackagedReportAtPath(path, false);
            }
        });
    });
}

void CRKCrashReportingController::reportsController_didCompletePackageSubmission_error(
    const std::string& packagePath, const KitErrorPtr& error) {
    // Success only logs. A failure schedules a retry of the same package.
    if (!error) {
        if (debugMode()) platform::logf("[CrashKit:Crash] report submission successful");
        return;
    }
    const std::string description = error->localizedDescription();
    if (debugMode())
        platform::logf("[CrashKit:Crash] report submission failed with error %s", description.c_str());
    CRKSDKLOG_WARN("Error: failed to submit report '%s'\n", description.c_str());
    retryUploadForReportAtPath(packagePath);
}

void CRKCrashReportingController::retryUploadForReportAtPath(const std::string& path) {
    // Retried every ten minutes for as long as the process lives.
    std::weak_ptr<CRKCrashReportingController> weak = weak_from_this();
    // The delay runs on the main loop, holding the controller weakly; the upload itself goes
    // through the operation queue.
    platform::RunLoop::main().performAfterDelay(kRetryInterval, [weak, path] {
        auto self = weak.lock();
        if (!self) return;
        self->operationQueue_->addOperationWithBlock([self, path] {
            if (self->stopping_.load()) return;  // the package waits for a later launch
            if (debugMode()) platform::logf("[CrashKit:Crash] re-attempting report submission");
            if (auto submission = self->reportsController())
                submission->uploadPackagedReportAtPath(path, false);
        });
    });
}

void CRKCrashReportingController::reportsControllerDidCompleteAllSubmissions() {
    auto self = shared_from_this();
    // The reset is queued behind earlier work, so the next reportsController call afterwards
    // builds a fresh submission.
    operationQueue_->addOperationWithBlock([self] {
        {
            std::lock_guard lock(self->reportsControllerMutex_);
            self->reportsController_.reset();
        }
        if (debugMode()) platform::logf("[CrashKit:Crash] report submission complete");
    });
}

// The crash context calls this on the crashing thread when crashCallbackTarget was set to this
// controller at start.
void CRKCrashReportingController::deliverCrashDelegateCallback() {
    if (auto d = delegate()) d->detectedCrash();
}

}  // namespace reporting
