/*
 * Records usage events into a per-launch log file under a caches-based root directory, then
 * rotates, compresses, packages and uploads those logs. Nearly all work runs as blocks on one
 * event queue limited to one operation at a time, so fields such as currentLogURL_, settings_ and
 * currentLogHasWrites_ are changed from that queue, while public entry points like logEvent and
 * logCrashEvent only enqueue. A log becomes a ".gz" and then a ".multipartmime" package named
 * after the log, and each stage removes the previous file only once the next one exists, so a run
 * that stops midway leaves files that cleanupAndProcessExistingFiles picks up on a later launch.
 * Uploader delegate callbacks delete sent packages and leave retry decisions to the network retry
 * handler.
 */
#include "reporting/UsageKit/USKUsageKitController.h"

#include <atomic>

#include "platform/base/Clock.h"
#include "platform/base/ProcessActivities.h"
#include "platform/base/Quit.h"
#include "platform/storage/Files.h"
#include "platform/storage/StandardFolders.h"
#include "reporting/UsageKit/USKLogger.h"
#include "reporting/UsageKit/USKSettings.h"
#include "reporting/UsageKit/events/USKActivity.h"
#include "reporting/UsageKit/events/USKCrashMetadata.h"
#include "reporting/UsageKit/events/USKEvent.h"
#include "reporting/UsageKit/events/USKEventFilter.h"
#include "reporting/UsageKit/events/USKMetadata.h"
#include "reporting/UsageKit/events/USKNimbusAnalyticsBridge.h"
#include "reporting/UsageKit/events/USKTimer.h"
#include "reporting/UsageKit/events/USKWriteEventOperation.h"
#include "reporting/UsageKit/log/USKCleanupFilesOperation.h"
#include "reporting/UsageKit/log/USKCompressLogOperation.h"
#include "reporting/UsageKit/log/USKFileUtils.h"
#include "reporting/UsageKit/log/USKPackageLogOperation.h"
#include "reporting/UsageKit/log/USKRotateCrashMetadataOperation.h"
#include "reporting/UsageKit/upload/USKNetworkRetryHandler.h"
#include "reporting/UsageKit/upload/USKUploadOperation.h"
#include "reporting/UsageKit/upload/USKUploader.h"
#include "reporting/core/BlockOperation.h"
#include "reporting/core/RKTApplication.h"
#include "reporting/core/RKTByteUtility.h"
#include "reporting/core/RKTIdentifiers.h"
#include "reporting/core/RKTSettingsOnboardingManager.h"
#include "reporting/core/ReportKit.h"

namespace reporting {

namespace {
// Recording keeps the process from sudden or automatic termination until the event's write has
// run; rotation adds the background flag on top of the same two options.
constexpr uint64_t kRecordOptions =
    USKActivity::kSuddenTerminationDisabled | USKActivity::kAutomaticTerminationDisabled;
constexpr uint64_t kRotateOptions = platform::ProcessActivities::kBackground | kRecordOptions;

// Process-wide rather than per controller: the completion block of every controller's writes reads
// it through eventsSaidInLog.
std::atomic<bool> gEventsSaidInLog{false};

// Builds operation and activity names by appending the suffix to the UsageKit prefix, for example
// prefix + ".EventQueue".
std::string prefixed(const char* suffix) {
    return std::string(RKTUsageKitReverseDomainPrefix) + suffix;
}
}  // namespace

// Same as the two-argument factory, using the default cache-based root directory.
std::shared_ptr<USKUsageKitController> USKUsageKitController::controllerWithBetaToken(
    const std::optional<std::string>& betaToken) {
    return controllerWithBetaToken_rootDirectory(betaToken, rootDirectory());
}

// The controller must be owned by a shared_ptr before start runs, because start and every block it
// queues use weak_from_this, which is empty for an object not yet held by a shared_ptr.
std::shared_ptr<USKUsageKitController> USKUsageKitController::controllerWithBetaToken_rootDirectory(
    const std::optional<std::string>& betaToken, const std::string& rootDirectory) {
    auto controller = std::make_shared<USKUsageKitController>(rootDirectory);
    controller->start(betaToken);
    return controller;
}

// One operation at a time makes the queue serial, which is what keeps the fields consistent
// without locks.
USKUsageKitController::USKUsageKitController(std::string rootDirectory)
    : rootDirectory_(std::move(rootDirectory)), eventQueue_(OperationQueue::create(prefixed(".EventQueue"))) {
    eventQueue_->setMaxConcurrentOperationCount(1);
}

// Removes every observer registered with this as owner; the observer blocks hold only weak
// pointers, so a late notification finds no controller rather than a destroyed one.
USKUsageKitController::~USKUsageKitController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The result has the form caches/<crash prefix>.data/<bundle id>/analytics/v2.
std::string USKUsageKitController::rootDirectory() {
    return platform::StandardFolders::caches() + "/" + RKTCrashKitReverseDomainPrefix + ".data/" +
           RKTApplicationGetBundleIdentifier() + "/analytics/v2";
}

void USKUsageKitController::setEventsSaidInLog(bool said) {
    gEventsSaidInLog = said;
}

bool USKUsageKitController::eventsSaidInLog() {
    return gEventsSaidInLog.load();
}

std::string USKUsageKitController::eventDirectoryForRootDirectory(const std::string& root) {
    return root + "/events";
}

std::string USKUsageKitController::crashMetadataPathForRootDirectory(const std::string& root) {
    return root + "/crash_metadata";
}

// setUp is queued before any other block, so the events and settings step queued below run only
// after the fields exist; settings that are still absent now are applied later through the
// notification observer.
void USKUsageKitController::start(const std::optional<std::string>& betaToken) {
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    eventQueue_->addOperationWithBlock([weak, betaToken] {
        if (auto self = weak.lock()) self->setUp(betaToken);
    });
    registerForApplicationLifecycleEvents();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, RKTSettingsOnboardingManager::kSettingsAvailableNotification, nullptr,
        [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->reportKitSettingsDidBecomeAvailable(n);
        });
    ReportKit& kit = ReportKit::sharedSDK();
    // The install event is queued ahead of the launch event, so on a first install it is written
    // first.
    if (kit.isFirstInstall()) enqueueEvent(USKLifecycleEvent::installEvent());
    enqueueEvent(USKLifecycleEvent::appLaunchedEvent());
    initializeSettingsIfNeededWithReportKitSettings(kit.settings());
}

// Runs on the event queue. settings_ starts from no dictionary, so until real settings arrive
// shouldLogEvent treats it as not yet valid and lets events through, leaving the final choice to
// each write.
void USKUsageKitController::setUp(const std::optional<std::string>& betaToken) {
    rootEventDirectory_ = eventDirectoryForRootDirectory(rootDirectory_);
    // Mode 0700 limits the event folder to the owning user.
    platform::Files::createDirectories(rootEventDirectory_, 0700);
    currentLogURL_ = generateNewLogPath();
    settings_ = std::make_shared<USKSettings>(std::nullopt);
    metadata_ = std::make_shared<USKMetadata>(ReportKit::sharedSDK(), betaToken);
    // Reads the metadata the previous launch stored, replaces it with this launch's and keeps the
    // previous one for crash events that lack their own.
    previousExecutionMetadata_ =
        replacePreviousExecutionMetadataWithCurrentMetadata_inRootDirectory(metadata_, rootDirectory_);
    eventFilter_ = std::make_shared<USKEventFilter>();
    networkRetryHandler_ = std::make_shared<USKNetworkRetryHandler>();
    // The uploader shares the event queue and receives this controller as a weak delegate.
    uploader_ = USKUploader::uploaderWithQueue_delegate(eventQueue_, weak_from_this());
    nimbusAnalyticsBridge_ = std::make_shared<USKNimbusAnalyticsBridge>();
    // What earlier runs left is for a launch that can send it; after the quit it stays as it is.
    if (!platform::Quit::hasBegun()) cleanupAndProcessExistingFiles();
}

std::shared_ptr<USKCrashMetadata>
USKUsageKitController::replacePreviousExecutionMetadataWithCurrentMetadata_inRootDirectory(
    const std::shared_ptr<USKMetadata>& metadata, const std::string& root) {
    // The metadata file sits at root/crash_metadata, next to the events folder.
    auto operation =
        std::make_shared<USKRotateCrashMetadataOperation>(crashMetadataPathForRootDirectory(root), metadata);
    operation->main();  // run directly, not queued: it is part of this step
    return operation->crashMetadata();
}

// A fresh UUID name per rotation means every log path is unique; the file itself appears only when
// a write reaches it.
std::string USKUsageKitController::generateNewLogPath() const {
    return rootEventDirectory_ + "/" + RKTGenerateUUID() + ".log";
}

std::string USKUsageKitController::multipartMimeURLWithBoundary(const std::string& boundary) const {
    return rootEventDirectory_ + "/" + boundary + ".multipartmime";
}

// Inverse of multipartMimeURLWithBoundary: ".../abc.multipartmime" gives "abc", and any other
// extension gives nullopt.
std::optional<std::string> USKUsageKitController::boundaryFromURL(const std::string& fileURL) {
    if (USKFileUtils::pathExtension(fileURL) != "multipartmime") return std::nullopt;
    return USKFileUtils::baseName(fileURL);
}

void USKUsageKitController::registerForApplicationLifecycleEvents() {
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    // One observer per notification name in the map, and each one funnels into
    // applicationLifecycleEvent.
    for (const auto& [name, event] : USKLifecycleEvent::notificationNameMap()) {
        platform::NotificationCenter::defaultCenter().addObserver(this, name, nullptr,
                                                                  [weak](const platform::Notification& n) {
                                                                      if (auto self = weak.lock())
                                                                          self->applicationLifecycleEvent(n);
                                                                  });
    }
}

void USKUsageKitController::applicationLifecycleEvent(const platform::Notification& notification) {
    enqueueEvent(USKLifecycleEvent::eventWithNotification(notification));
}

void USKUsageKitController::reportKitSettingsDidBecomeAvailable(const platform::Notification&) {
    initializeSettingsIfNeededWithReportKitSettings(ReportKit::sharedSDK().settings());
}

// The settings are captured as they are now and applied on the queue. Nothing changes when they
// are absent or when valid settings are already in place, so the first valid settings win and
// later notifications do not replace them.
void USKUsageKitController::initializeSettingsIfNeededWithReportKitSettings(
    const std::optional<platform::Value::Dictionary>& settings) {
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    eventQueue_->addOperationWithBlock([weak, settings] {
        auto self = weak.lock();
        if (!self || !settings || (self->settings_ && self->settings_->valid())) return;
        self->settings_ = std::make_shared<USKSettings>(settings);
        // When enabled, it starts the flush timer, sets both upload timeouts and sends every
        // package already in the folder; when disabled, it deletes every file in the event folder.
        if (self->settings_->shouldCollectAnalytics()) {
            const platform::Value* section = self->settings_->analyticsSection();
            USKLogger::sharedLogger().log("UsageKit enabled with settings: %s",
                                          section ? section->description().c_str() : "(null)");
            USKLogger::sharedLogger().log("Logging events to %s", self->rootEventDirectory_.c_str());
            self->setupFlushTimer();
            self->uploader_->setDefaultUploadTimeout(self->settings_->defaultUploadTimeout());
            self->uploader_->setLowPowerUploadTimeout(self->settings_->lowPowerUploadTimeout());
            self->uploadAllMultipartFiles();
        } else {
            USKLogger::sharedLogger().log("UsageKit is disabled. Cleaning up.");
            self->removeAllLogs();
        }
    });
}

// Three states: before setUp no settings exist and nothing is logged; settings that are not yet
// valid let events through; valid settings decide by their collection flag.
bool USKUsageKitController::shouldLogEvent() const {
    if (!settings_) return false;
    if (!settings_->valid()) return true;
    return settings_->shouldCollectAnalytics();
}

// Returns true and logs the event when the filter drops it for this beta token, installation id
// and sampling rate.
bool USKUsageKitController::discardedBySampling(const USKEvent& event) const {
    if (!eventFilter_->shouldDiscardEvent_betaToken_installationID_withFactor(
            &event, metadata_->betaToken(), metadata_->installationId(), settings_->samplingRate()))
        return false;
    USKLogger::sharedLogger().log("Application is enabled for sampling, skipping %s",
                                  event.description().c_str());
    return true;
}

void USKUsageKitController::logEvent(const std::shared_ptr<USKEvent>& event) {
    if (!event) return;
    USKLogger::sharedLogger().log("Logging UsageKit event: %s", event->description().c_str());
    enqueueEvent(event);
}

void USKUsageKitController::enqueueEvent(const std::shared_ptr<USKEvent>& event) {
    // The activity begins now and ends once the event's write has run. It joins the queue behind that
    // write (or at once when there is none), not ahead of it: a queue full of operations that wait
    // would be searched through for every step.
    auto activity = USKActivityOperation::operationByStartingActivityName_options(prefixed(".RecordEvent"),
                                                                                  kRecordOptions);
    // The block holds only a weak pointer, so a queued event does not keep the controller alive.
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    eventQueue_->addOperation(BlockOperation::blockOperationWithBlock([weak, event, activity] {
        auto self = weak.lock();
        if (!self) return;  // the activity ends as it is released
        self->recordEvent(event, activity);
        // Queued after recordEvent, so it sits behind the write it depends on; when recordEvent
        // returned early there is no dependency and the activity ends at once.
        self->eventQueue_->addOperation(activity);
    }));
}

// flushes only changes the wording of the log line; written gets true only if the operation still
// exists and reports success.
void USKUsageKitController::addWrite(const std::shared_ptr<USKEvent>& event,
                                     const std::shared_ptr<USKMetadataSerializable>& metadata,
                                     const std::shared_ptr<Operation>& activity, bool flushes,
                                     std::function<void(bool)> written) {
    // The log path is captured now, so a rotation after this call moves later writes to a new file
    // while this write still goes to the old one.
    auto write = std::make_shared<USKWriteEventOperation>(event, metadata, currentLogURL_);
    // Each event on disk is one line of the application's log when asked: the kit's debug mode, or a
    // scenario, whose timeline is made of the "Outcome: " lines. Said always, they would fill the log of
    // every launch with what the event log already keeps.
    std::weak_ptr<USKWriteEventOperation> self = write;
    // The completion block holds the operation weakly because a strong capture inside its own
    // block would keep the operation alive forever.
    write->setCompletionBlock([self, flushes, written] {
        auto operation = self.lock();
        if (written) written(operation && operation->success());
        if (!USKLogger::sharedLogger().debugMode() && !eventsSaidInLog()) return;
        if (!operation || !operation->success() || !operation->event()) return;
        USKSystemLog("Outcome: analytics event \"%s\" recorded%s", operation->event()->name().c_str(),
                     flushes ? "; the log is flushed" : "");
    });
    // An event queued before the settings turned collection off must not reach the disk after the
    // folder was emptied.
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    write->setShouldWrite([weak] {
        auto self = weak.lock();
        return self && self->shouldLogEvent();
    });
    // The activity cannot finish before the write has run.
    activity->addDependency(write);
    eventQueue_->addOperation(write);
    // Set when the write is queued, not when it lands on disk; rotateAndSubmitCurrentLog clears
    // it.
    currentLogHasWrites_ = true;
}

// Runs on the event queue. The rotation choice uses the log's size before this write: with a
// maximum of 100000 bytes and a log of 100500 bytes, the event is written to that log first and
// the compress step, queued afterwards, sends it along.
void USKUsageKitController::recordEvent(const std::shared_ptr<USKEvent>& event,
                                        const std::shared_ptr<Operation>& activity) {
    if (!shouldLogEvent()) return;
    if (discardedBySampling(*event)) return;
    logEventToNimbus(event);
    const bool rotate = shouldSubmitLogAtURL(currentLogURL_) || event->triggersFlush();
    // The write is queued before the rotation so the event that triggered the flush lands in the
    // log being sent.
    addWrite(event, metadata_, activity, rotate);
    if (rotate) rotateAndSubmitCurrentLog();
}

// Same pattern as enqueueEvent, with its own activity name and recordCrashEvent as the step.
void USKUsageKitController::logCrashEvent(const std::shared_ptr<USKCrashEvent>& event) {
    if (!event) return;
    auto activity = USKActivityOperation::operationByStartingActivityName_options(
        prefixed(".RecordCrashEvent"), kRecordOptions);
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    eventQueue_->addOperation(BlockOperation::blockOperationWithBlock([weak, event, activity] {
        auto self = weak.lock();
        if (!self) return;
        self->recordCrashEvent(event, activity);
        self->eventQueue_->addOperation(activity);
    }));
}

void USKUsageKitController::recordCrashEvent(const std::shared_ptr<USKCrashEvent>& event,
                                             const std::shared_ptr<Operation>& activity) {
    USKLogger::sharedLogger().log("Attempting to log %s", event->name().c_str());
    // An event this kit will never record is settled as well as one on disk: told again, it would only
    // be dropped again.
    if (!shouldLogEvent() || discardedBySampling(*event)) {
        // A settled event is announced only when it carries a session; see
        // announceCrashEventSettled.
        announceCrashEventSettled(*event);
        return;
    }
    // A write queued for the current log counts as well as one done: at start the launch event's write
    // may still wait behind this step, and the crash event must not share its log.
    if (currentLogHasWrites_ || platform::Files::exists(currentLogURL_)) rotateAndSubmitCurrentLog();
    // Announced from the write's own completion, as soon after the line is on disk as can be: a launch
    // that ends between the two tells the crash again.
    addWrite(event, metadataForCrashEvent(*event), activity, true, [event](bool onDisk) {
        if (onDisk) announceCrashEventSettled(*event);
    });
    // Rotating again after the write leaves the crash event alone in its log and sends it at once;
    // the write is ahead of the compress step in the queue. After the quit has begun both
    // rotations only switch paths.
    rotateAndSubmitCurrentLog();
}

// Picks the metadata of the launch that crashed, in this order: what the event carries, the
// previous launch's when the event has no session, the previous launch's when its session matches,
// else this launch's renamed to the crashed session.
std::shared_ptr<USKMetadataSerializable> USKUsageKitController::metadataForCrashEvent(
    const USKCrashEvent& event) const {
    if (event.crashedLaunchMetadata()) return std::make_shared<USKCrashMetadata>(event.crashedLaunchMetadata());
    // Without a session the crash is the previous launch's, as this kit's own rotation of the metadata
    // knows it.
    if (!event.crashedSession()) return previousExecutionMetadata_;
    const std::string& session = *event.crashedSession();
    // The launch kept no metadata of its own (it crashed before it could, or an older version left the
    // report): the rotated one when it is that launch's, else this launch's named after the one that
    // crashed, never another launch's session.
    if (previousExecutionMetadata_ && previousExecutionMetadata_->rawMetadataDictionary()) {
        const auto& previous = *previousExecutionMetadata_->rawMetadataDictionary();
        if (const auto found = previous.find("session_id");
            found != previous.end() && found->second.string() && *found->second.string() == session)
            return previousExecutionMetadata_;
    }
    // A timestamp at or below zero gives start time 0; 1500000000.7 seconds truncates to
    // 1500000000.
    const double started = event.crashTimestamp().timeIntervalSince1970();
    auto named = metadata_->dictionaryRepresentationWithStartTime(started > 0 ? static_cast<uint64_t>(started) : 0)
                     .value_or(platform::Value::Dictionary{});
    // Overwrites this launch's session id so the record names the launch that crashed.
    named["session_id"] = platform::Value(session);
    return std::make_shared<USKCrashMetadata>(std::move(named));
}

// Events without a session are never announced; listeners get the session id as the only key of
// the dictionary.
void USKUsageKitController::announceCrashEventSettled(const USKCrashEvent& event) {
    if (!event.crashedSession()) return;
    platform::NotificationCenter::defaultCenter().post(
        RKTCrashEventSettledNotification, nullptr,
        platform::Value(platform::Value::Dictionary{{"session_id", platform::Value(*event.crashedSession())}}));
}

// The purchase exclusion applies only to predefined events; any other event is forwarded whenever
// forwarding is on.
void USKUsageKitController::logEventToNimbus(const std::shared_ptr<USKEvent>& event) {
    if (!settings_->shouldForwardToNimbusAnalytics()) return;
    if (auto predefined = std::dynamic_pointer_cast<USKPredefinedEvent>(event)) {
        if (predefined->predefinedEventName() == "purchase" &&
            !settings_->shouldIncludePurchaseEventsInForwardedNimbusEvents())
            return;
    }
    nimbusAnalyticsBridge_->logEvent(event);
}

// The comparison is strict and signed: a log exactly at the maximum payload size is not sent yet.
bool USKUsageKitController::shouldSubmitLogAtURL(const std::string& logURL) const {
    return static_cast<int64_t>(USKFileUtils::fileSizeAtURL(logURL)) > settings_->maximumPayloadSize();
}

void USKUsageKitController::rotateAndSubmitCurrentLog() {
    // Once the quit has begun nothing is sent: the log stays on disk as it is, and a later launch
    // compresses, packages and sends it with whatever else an earlier run left. Doing that work here
    // would only hold the quit.
    if (platform::Quit::hasBegun()) {
        currentLogURL_ = generateNewLogPath();
        currentLogHasWrites_ = false;
        return;
    }
    // The activity depends on each step of the chain, so it lasts until the upload operation has
    // finished.
    auto activity = USKActivityOperation::operationByStartingActivityName_options(
        prefixed(".RotateAndSubmit"), kRotateOptions);
    // The path is switched before anything is queued, so events queued from now on go to a new
    // file.
    const std::string log = currentLogURL_;
    currentLogURL_ = generateNewLogPath();
    currentLogHasWrites_ = false;
    auto operations = operationsForUncompressedLog(log);
    // All dependencies are in place before any operation joins the queue.
    for (const auto& operation : operations) activity->addDependency(operation);
    for (const auto& operation : operations) eventQueue_->addOperation(operation);
    eventQueue_->addOperation(activity);
}

// Returns compress, package and upload in chain order; a wrong extension is only logged and
// processing goes on.
std::vector<std::shared_ptr<Operation>> USKUsageKitController::operationsForUncompressedLog(
    const std::string& logURL) {
    const std::string extension = USKFileUtils::pathExtension(logURL);
    if (extension != "log")
        USKLogger::sharedLogger().log(
            "Error: attempted to submit file with invalid extension %s, should be %s", extension.c_str(),
            "log");
    const std::string compressed = USKCompressLogOperation::compressedURLForUncompressedURL(logURL);
    // The raw pointer in the completion block avoids a cycle and stays valid because the block
    // belongs to the operation.
    auto compress = std::make_shared<USKCompressLogOperation>(logURL, compressed);
    // The log is removed once its "gz" is whole on disk; before, it stays for the next run.
    USKCompressLogOperation* raw = compress.get();
    compress->setCompletionBlock([raw] {
        if (raw->compressedLogExists()) USKFileUtils::removeStageFile(raw->uncompressedLogURL());
    });
    auto rest = operationsForCompressedLog(compressed);
    // Packaging waits for compression; the package step heads the list that
    // operationsForCompressedLog returns.
    rest.front()->addDependency(compress);
    rest.insert(rest.begin(), compress);
    return rest;
}

// Returns the package step followed by the upload that depends on it; a wrong extension is only
// logged.
std::vector<std::shared_ptr<Operation>> USKUsageKitController::operationsForCompressedLog(
    const std::string& compressedURL) {
    const std::string extension = USKFileUtils::pathExtension(compressedURL);
    if (extension != "gz")
        USKLogger::sharedLogger().log(
            "Error: attempted to submit file with invalid extension %s, should be %s", extension.c_str(),
            "gz");
    // The package is named after its log: packaging the same "gz" again (after an interruption) makes
    // the same package, never a second one with the same events.
    const std::string boundary = USKFileUtils::baseName(compressedURL);
    const std::string multipart = multipartMimeURLWithBoundary(boundary);
    // The package is written to the path that the boundary names, which the uploader delegate maps
    // back from the unique name.
    auto package = std::make_shared<USKPackageLogOperation>(compressedURL, multipart, boundary);
    USKPackageLogOperation* raw = package.get();
    package->setCompletionBlock([raw] {
        if (raw->packagedLogExists()) USKFileUtils::removeStageFile(raw->compressedLogURL());
    });
    auto upload = uploadOperationForFileAtURL_withBoundary(multipart, boundary);
    upload->addDependency(package);
    return {package, upload};
}

std::shared_ptr<Operation> USKUsageKitController::uploadOperationForFileAtURL_withBoundary(
    const std::string& fileURL, const std::string& boundary) {
    // The API key becomes an empty string when absent; the endpoint actually used comes from the
    // source set below.
    auto operation = std::make_shared<USKUploadOperation>(
        uploader_, settings_->usageKitURL(), metadata_->APIKey().value_or(""), fileURL, boundary);
    // Without valid settings nothing is sent. That is decided when the upload runs, not when it is made,
    // and the endpoint is read then too: a package made at start-up, before the settings step has run,
    // would otherwise wait for the next launch although the settings arrived meanwhile.
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    operation->setEndpointSource([weak]() -> std::optional<std::string> {
        auto self = weak.lock();
        // nullopt, meaning nothing is sent, when the controller is gone, the settings are invalid
        // or collection is off.
        if (!self || !self->settings_->valid() || !self->settings_->shouldCollectAnalytics())
            return std::nullopt;
        return self->settings_->usageKitURL();
    });
    return operation;
}

// Runs once from setUp with the placeholder settings' limit on pending files. The success block
// requeues what it reports: leftover logs get the full chain, ".gz" files get package and upload,
// and packages get uploads only once the uploader has tried to reconnect its background session.
void USKUsageKitController::cleanupAndProcessExistingFiles() {
    auto cleanup =
        std::make_shared<USKCleanupFilesOperation>(rootEventDirectory_, settings_->maxPendingSendFiles());
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    cleanup->setSuccessBlock([weak](const std::set<std::string>& logs,
                                    const std::set<std::string>& compressed,
                                    const std::set<std::string>& packaged) {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& log : logs) {
            if (log == self->currentLogURL_) continue;  // this run's own log is not left over
            for (const auto& operation : self->operationsForUncompressedLog(log))
                self->eventQueue_->addOperation(operation);
        }
        for (const auto& gz : compressed)
            for (const auto& operation : self->operationsForCompressedLog(gz))
                self->eventQueue_->addOperation(operation);
        // The leftover packages are queued for upload only from the reconnect completion, not
        // right away.
        self->uploader_->attemptToReconnectBackgroundSessionWithCompletionBlock([weak, packaged] {
            if (auto self = weak.lock()) self->uploadMultipartFiles(packaged);
        });
    });
    eventQueue_->addOperation(cleanup);
}

// Sends every ".multipartmime" found in the event folder, whatever run made it.
void USKUsageKitController::uploadAllMultipartFiles() {
    uploadMultipartFiles(USKFileUtils::filesWithExtension_inDirectory("multipartmime", rootEventDirectory_));
}

// A file whose extension is not "multipartmime" gets an empty boundary.
void USKUsageKitController::uploadMultipartFiles(const std::set<std::string>& files) {
    for (const auto& file : files)
        eventQueue_->addOperation(
            uploadOperationForFileAtURL_withBoundary(file, boundaryFromURL(file).value_or("")));
}

void USKUsageKitController::checkQueue(const char* operation) const {
    // A mismatch is only logged; the caller's work goes on regardless.
    if (OperationQueue::currentQueue() != eventQueue_.get())
        USKLogger::sharedLogger().log(
            "queuing bug in %s: %s != %s", operation, eventQueue_->name().c_str(),
            OperationQueue::currentQueue() ? OperationQueue::currentQueue()->name().c_str() : "(null)");
}

void USKUsageKitController::setupFlushTimer() {
    checkQueue("setupFlushTimer");
    // A zero or negative interval removes any timer instead of scheduling one.
    if (settings_->flushInterval() <= 0) {
        flushTimer_.reset();
        return;
    }
    std::weak_ptr<USKUsageKitController> weak = weak_from_this();
    // The timer fires on the event queue, so flushTimerFired runs alongside the other queued
    // steps.
    flushTimer_ = USKTimer::timerWithTimeInterval_onQueue_timerIdentifier_block(
        settings_->flushInterval(), eventQueue_, prefixed(".TimedEventsFlush"), [weak] {
            if (auto self = weak.lock()) self->flushTimerFired();
        });
}

void USKUsageKitController::flushTimerFired() {
    checkQueue("flushTimerFired");
    // The interval is checked again on every tick and the timer dropped once it is zero or less.
    if (settings_->flushInterval() <= 0) {
        flushTimer_.reset();
        return;
    }
    // A tick sends the log only when it has passed the maximum payload size.
    if (shouldSubmitLogAtURL(currentLogURL_)) rotateAndSubmitCurrentLog();
}

// Deletes every file in the folder, including logs, compressed files and packages, while
// currentLogURL_ keeps its path.
void USKUsageKitController::removeAllLogs() {
    for (const auto& file : USKFileUtils::allFilesInDirectory(rootEventDirectory_))
        platform::Files::remove(file);
}

// Maps an upload's unique name back to its package file, whose name the boundary makes.
std::string USKUsageKitController::uploader_filePathForUniqueName(USKUploader&,
                                                                  const std::string& uniqueName) {
    return multipartMimeURLWithBoundary(uniqueName);
}

// After logging, the package is removed with or without an error; an empty name removes nothing.
void USKUsageKitController::uploader_didFinishUploadWithUniqueName_error(USKUploader&,
                                                                         const std::string& uniqueName,
                                                                         const KitErrorPtr& error) {
    if (error)
        USKLogger::sharedLogger().log("Failed to upload '%s': %s", uniqueName.c_str(),
                                      error->localizedDescription().c_str());
    USKLogger::sharedLogger().log("Finished transmission of '%s'.", uniqueName.c_str());
    if (!uniqueName.empty()) USKFileUtils::removeStageFile(multipartMimeURLWithBoundary(uniqueName));
}

// The retry decision comes from the network retry handler; its result and final error reach the
// uploader's completion handler unchanged, while the original error is logged.
void USKUsageKitController::uploader_completedRequest_withResponse_uniqueName_error_completionHandler(
    USKUploader&, const platform::URLRequest& request,
    const std::optional<platform::HTTPURLResponse>& response, const std::string& uniqueName,
    const KitErrorPtr& error, RetryHandler completionHandler) {
    networkRetryHandler_->handleCompletedRequest_withResponse_forIdentifier_error_completionHandler(
        request, response, uniqueName, error,
        [uniqueName, error, completionHandler](bool retry, const KitErrorPtr& finalError) {
            if (error)
                USKLogger::sharedLogger().log("Error transmitting '%s': %s", uniqueName.c_str(),
                                              error->localizedDescription().c_str());
            if (retry) USKLogger::sharedLogger().log("Scheduling retry for '%s'.", uniqueName.c_str());
            if (completionHandler) completionHandler(retry, finalError);
        });
}

// Server trust challenges go to the network retry handler together with the session they came
// from.
void USKUsageKitController::uploader_session_didReceiveChallenge_completionHandler(
    USKUploader&, CRKURLSession& session, const platform::ServerTrust& trust,
    const CRKURLSessionDelegate::ChallengeCompletionHandler& completionHandler) {
    networkRetryHandler_->handleChallenge_fromURLSession_completionHandler(trust, &session,
                                                                           completionHandler);
}

}  // namespace reporting
