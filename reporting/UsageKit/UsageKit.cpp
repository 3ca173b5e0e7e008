/*
 * The analytics kit's public side: a process-wide singleton that starts one pipeline controller,
 * builds the kit class whose named class operations let the crash kit drive it, and turns each
 * public log call into an event handed to that controller. Starting is guarded by a flag held
 * under the same mutex as the controller pointer, so only the first start builds a controller
 * until resetForTesting clears both. Public log calls first check Nimbus mode, then build an event
 * and hand it on; with no controller yet, the event is dropped. Crash calls skip the Nimbus check
 * and go to the controller's crash path.
 */
#include "reporting/UsageKit/UsageKit.h"

#include "platform/base/Clock.h"
#include "reporting/UsageKit/USKLogger.h"
#include "reporting/UsageKit/USKUsageKitController.h"
#include "reporting/UsageKit/events/USKEvent.h"
#include "reporting/UsageKit/events/USKMetadata.h"
#include "reporting/core/RKTIdentifiers.h"
#include "reporting/core/ReportKit.h"

namespace reporting {

UsageKit& UsageKit::sharedInstance() {
    // The function-local static is initialized once even with concurrent first callers, and since
    // it is never deleted, calls made during static destruction still find it.
    static UsageKit* instance = new UsageKit();  // lives as long as the process
    return *instance;
}

std::shared_ptr<RKTKitClass> UsageKit::kitClass() {
    // Each kit-interface query is forwarded to the singleton, so the registered kit class and the
    // instance answer alike.
    struct Kit : RKTKit {
        std::string bundleIdentifier() const override { return sharedInstance().bundleIdentifier(); }
        std::string kitDisplayVersion() const override { return sharedInstance().kitDisplayVersion(); }
        std::optional<std::string> kitBuildVersion() const override {
            return sharedInstance().kitBuildVersion();
        }
        void initializeIfNeeded() override { sharedInstance().initializeIfNeeded(); }
    };
    auto kitClass = RKTKitClass::kitClass("UsageKit", std::make_shared<Kit>());
    using Arguments = std::vector<platform::Value>;
    // Reads the argument at an index as a string, giving none when the index is past the end or
    // the value is not a string; for arguments {42}, index 0 gives none.
    auto text = [](const Arguments& arguments, size_t index) -> std::optional<std::string> {
        if (index < arguments.size() && arguments[index].string()) return *arguments[index].string();
        return std::nullopt;
    };
    // A missing or non-string token starts the kit with none; the operation has no result, so an
    // empty Value is returned.
    kitClass->setClassOperation("startWithBetaToken:", [text](const Arguments& arguments) {
        startWithBetaToken(text(arguments, 0));
        return platform::Value();
    });
    // A missing or non-date first argument becomes none, which logPreviousSessionCrashedOnDate
    // treats as nothing to log.
    kitClass->setClassOperation("logPreviousSessionCrashedOnDate:", [](const Arguments& arguments) {
        const platform::Date* date = arguments.empty() ? nullptr : arguments[0].date();
        logPreviousSessionCrashedOnDate(date ? std::optional<platform::Date>(*date) : std::nullopt);
        return platform::Value();
    });
    kitClass->setClassOperation("logCrashOfSession:onDate:withMetadata:", [text](const Arguments& arguments) {
        const auto session = text(arguments, 0);
        // Without a session string the crash is not logged at all.
        if (!session) return platform::Value();
        // A non-date second argument becomes none, which is later taken as now; a non-dictionary
        // third becomes none, leaving the choice of metadata to the controller.
        const platform::Date* date = arguments.size() > 1 ? arguments[1].date() : nullptr;
        const platform::Value::Dictionary* metadata = arguments.size() > 2 ? arguments[2].dictionary() : nullptr;
        logCrashOfSession_onDate_withMetadata(
            *session, date ? std::optional<platform::Date>(*date) : std::nullopt,
            metadata ? std::optional<platform::Value::Dictionary>(*metadata) : std::nullopt);
        return platform::Value();
    });
    kitClass->setClassOperation("metadataForLaunchWithBetaToken:", [text](const Arguments& arguments) {
        // A missing token still yields metadata, built without one.
        return platform::Value(metadataForLaunchWithBetaToken(text(arguments, 0)));
    });
    kitClass->setClassOperation("logCustomEventWithName:customAttributes:",
                                [text](const Arguments& arguments) {
                                    const auto name = text(arguments, 0);
                                    if (!name) return platform::Value();
                                    Attributes attributes;
                                    // Attributes stay none when the second argument is absent or
                                    // not a dictionary.
                                    if (arguments.size() > 1 && arguments[1].dictionary())
                                        attributes = *arguments[1].dictionary();
                                    logCustomEventWithName_customAttributes(*name, attributes);
                                    return platform::Value();
                                });
    return kitClass;
}

void UsageKit::registerKitClass() {
    RKTKitClass::registerClass(kitClass());
}

std::string UsageKit::bundleIdentifier() const {
    // The shared reverse-domain prefix followed by ".usagekit.mac".
    return std::string(RKTMakerReverseDomainPrefix) + ".usagekit.mac";
}

void UsageKit::initializeIfNeeded() {
    auto crashKit = RKTKitClass::classNamed("CrashKit");
    // When the crash kit is present and adopts the kit interface, initialization is delegated to
    // it and this kit is not started here; the crash kit can start it through the
    // "startWithBetaToken:" class operation.
    if (crashKit && crashKit->conformsToRKTKit()) {
        crashKit->kit()->initializeIfNeeded();
        return;
    }
    // Without the crash kit this kit starts itself with no token.
    sharedInstance().startWithBetaTokenOnce(std::nullopt);
}

void UsageKit::startWithBetaToken(const std::optional<std::string>& betaToken) {
    sharedInstance().startWithBetaTokenOnce(betaToken);
}

void UsageKit::startWithBetaTokenOnce(const std::optional<std::string>& betaToken) {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock before any work, so racing callers cannot both build a
        // controller. A second caller returns at once, possibly before the first has stored its
        // controller; events in that window are dropped.
        if (started_) return;
        started_ = true;
    }
    configureLogging();
    USKLogger::sharedLogger().log("Initialized");
    // The controller is built outside the lock; tokens passed to later start calls are ignored.
    setUsageKitController(USKUsageKitController::controllerWithBetaToken(betaToken));
}

void UsageKit::configureLogging() {
    // Debug mode is copied from the core SDK once, at start; later changes to the SDK flag are not
    // followed.
    USKLogger::sharedLogger().setDebugMode(ReportKit::sharedSDK().debug());
}

std::shared_ptr<USKUsageKitController> UsageKit::usageKitController() const {
    std::lock_guard lock(mutex_);
    // Returns a copy of the shared pointer, so a caller keeps the controller alive even if it is
    // reset meanwhile.
    return usageKitController_;
}

void UsageKit::setUsageKitController(std::shared_ptr<USKUsageKitController> controller) {
    std::lock_guard lock(mutex_);
    usageKitController_ = std::move(controller);
}

void UsageKit::resetForTesting() {
    UsageKit& kit = sharedInstance();
    std::lock_guard lock(kit.mutex_);
    // Clearing both makes the next start build a fresh controller; a controller still held by a
    // caller's copy lives until that copy is released.
    kit.started_ = false;
    kit.usageKitController_.reset();
}

void UsageKit::printMethodUnavailableWithSelector(const std::string& selector) {
    USKLogger::sharedLogger().log("%s is not supported when using CrashKit through Nimbus.",
                                  selector.c_str());
}

bool UsageKit::availableFor(const char* selector) {
    // Outside Nimbus mode every call may go on; inside it the selector is logged and the call
    // refused.
    if (!ReportKit::sharedSDK().nimbusMode()) return true;
    printMethodUnavailableWithSelector(selector);
    return false;
}

void UsageKit::hand(const std::shared_ptr<USKEvent>& event) {
    // With no controller the event is dropped silently.
    if (auto controller = sharedInstance().usageKitController()) controller->logEvent(event);
}

void UsageKit::logPreviousSessionCrashedOnDate(const std::optional<platform::Date>& date) {
    // Without a date nothing is logged. The event carries no crashed-launch session, unlike the
    // one built in logCrashOfSession_onDate_withMetadata.
    if (!date) return;
    auto controller = sharedInstance().usageKitController();
    if (controller) controller->logCrashEvent(std::make_shared<USKCrashEvent>(*date, 0));
}

void UsageKit::logCrashOfSession_onDate_withMetadata(const std::string& session,
                                                     const std::optional<platform::Date>& date,
                                                     const std::optional<platform::Value::Dictionary>& metadata) {
    auto controller = sharedInstance().usageKitController();
    if (!controller) return;  // still owed: the crash kit tells it again at a later launch
    // The event is built only once a controller exists, so nothing is made for a crash that is
    // then dropped.
    auto event = std::make_shared<USKCrashEvent>(date.value_or(platform::Date::now()), 0);
    // Attaches the session and the metadata that launch kept, which the controller uses to head
    // the crash event's log.
    event->setCrashedLaunch(session, metadata);
    controller->logCrashEvent(event);
}

platform::Value::Dictionary UsageKit::metadataForLaunchWithBetaToken(const std::optional<std::string>& betaToken) {
    // The clock value is clamped to 0 when not positive before the unsigned cast, which truncates;
    // 12.9 becomes 12 and -1.5 becomes 0. An empty dictionary is returned when no representation
    // can be built.
    const double now = platform::Clock::now();
    return USKMetadata(ReportKit::sharedSDK(), betaToken)
        .dictionaryRepresentationWithStartTime(now > 0 ? static_cast<uint64_t>(now) : 0)
        .value_or(platform::Value::Dictionary{});
}

void UsageKit::logCustomEventWithName_customAttributes(const std::string& name,
                                                       const Attributes& attributes) {
    // The selector string names this call in the refusal message and matches the class operation
    // of the same name.
    if (!availableFor("logCustomEventWithName:customAttributes:")) return;
    hand(std::make_shared<USKCustomEvent>(name, attributes));
}

// This and each predefined log call below follow one pattern: refuse in Nimbus mode, build the
// event through its USKPredefinedEvent factory, and hand it to the controller if one exists.
void UsageKit::logSignUpWithMethod_success_customAttributes(const Argument& method, const Argument& success,
                                                            const Attributes& attributes) {
    if (!availableFor("logSignUpWithMethod:success:customAttributes:")) return;
    hand(USKPredefinedEvent::signUpEventWithMethod_success_customAttributes(method, success, attributes));
}

void UsageKit::logLoginWithMethod_success_customAttributes(const Argument& method, const Argument& success,
                                                           const Attributes& attributes) {
    if (!availableFor("logLoginWithMethod:success:customAttributes:")) return;
    hand(USKPredefinedEvent::loginEventWithMethod_success_customAttributes(method, success, attributes));
}

void UsageKit::logShareWithMethod_contentName_contentType_contentId_customAttributes(
    const Argument& method, const Argument& contentName, const Argument& contentType,
    const Argument& contentId, const Attributes& attributes) {
    if (!availableFor("logShareWithMethod:contentName:contentType:contentId:customAttributes:")) return;
    hand(USKPredefinedEvent::shareEventWithMethod_contentName_contentType_contentId_customAttributes(
        method, contentName, contentType, contentId, attributes));
}

void UsageKit::logInviteWithMethod_customAttributes(const Argument& method, const Attributes& attributes) {
    if (!availableFor("logInviteWithMethod:customAttributes:")) return;
    hand(USKPredefinedEvent::inviteEventWithMethod_customAttributes(method, attributes));
}

void UsageKit::logPurchaseWithPrice_currency_success_itemName_itemType_itemId_customAttributes(
    const Price& price, const Argument& currency, const Argument& success, const Argument& itemName,
    const Argument& itemType, const Argument& itemId, const Attributes& attributes) {
    // The full selector, not a shortened one, is what the refusal message prints.
    if (!availableFor("logPurchaseWithPrice:currency:success:itemName:itemType:itemId:customAttributes:"))
        return;
    hand(
        USKPredefinedEvent::purchaseEventWithPrice_currency_success_itemName_itemType_itemId_customAttributes(
            price, currency, success, itemName, itemType, itemId, attributes));
}

void UsageKit::logLevelStart_customAttributes(const Argument& levelName, const Attributes& attributes) {
    if (!availableFor("logLevelStart:customAttributes:")) return;
    // Missing arguments are passed through unchanged; per the Argument type, none leaves the
    // attribute out of the event.
    hand(USKPredefinedEvent::levelStartEventWithLevelName_customAttributes(levelName, attributes));
}

void UsageKit::logLevelEnd_score_success_customAttributes(const Argument& levelName, const Argument& score,
                                                          const Argument& success,
                                                          const Attributes& attributes) {
    if (!availableFor("logLevelEnd:score:success:customAttributes:")) return;
    hand(USKPredefinedEvent::levelEndEventWithLevelName_score_success_customAttributes(levelName, score,
                                                                                       success, attributes));
}

void UsageKit::logAddToCartWithPrice_currency_itemName_itemType_itemId_customAttributes(
    const Price& price, const Argument& currency, const Argument& itemName, const Argument& itemType,
    const Argument& itemId, const Attributes& attributes) {
    // The price may be none; the factory receives it as given.
    if (!availableFor("logAddToCartWithPrice:currency:itemName:itemType:itemId:customAttributes:")) return;
    hand(USKPredefinedEvent::addToCartEventWithPrice_currency_itemName_itemType_itemId_customAttributes(
        price, currency, itemName, itemType, itemId, attributes));
}

void UsageKit::logStartCheckoutWithPrice_currency_itemCount_customAttributes(const Price& price,
                                                                             const Argument& currency,
                                                                             const Argument& itemCount,
                                                                             const Attributes& attributes) {
    if (!availableFor("logStartCheckoutWithPrice:currency:itemCount:customAttributes:")) return;
    hand(USKPredefinedEvent::startCheckoutEventWithPrice_currency_itemCount_customAttributes(
        price, currency, itemCount, attributes));
}

void UsageKit::logRating_contentName_contentType_contentId_customAttributes(const Argument& rating,
                                                                            const Argument& contentName,
                                                                            const Argument& contentType,
                                                                            const Argument& contentId,
                                                                            const Attributes& attributes) {
    if (!availableFor("logRating:contentName:contentType:contentId:customAttributes:")) return;
    hand(USKPredefinedEvent::ratingEventWithRating_contentName_contentType_contentId_customAttributes(
        rating, contentName, contentType, contentId, attributes));
}

void UsageKit::logContentViewWithName_contentType_contentId_customAttributes(const Argument& contentName,
                                                                             const Argument& contentType,
                                                                             const Argument& contentId,
                                                                             const Attributes& attributes) {
    if (!availableFor("logContentViewWithName:contentType:contentId:customAttributes:")) return;
    hand(USKPredefinedEvent::contentViewEventWithName_contentType_contentId_customAttributes(
        contentName, contentType, contentId, attributes));
}

void UsageKit::logSearchWithQuery_customAttributes(const Argument& query, const Attributes& attributes) {
    // The query is passed as given; an empty Argument leaves it out of the search event.
    if (!availableFor("logSearchWithQuery:customAttributes:")) return;
    hand(USKPredefinedEvent::searchEventWithQuery_customAttributes(query, attributes));
}

}  // namespace reporting
