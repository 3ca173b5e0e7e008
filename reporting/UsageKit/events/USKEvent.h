/*
 * Declares the analytics events: a base that holds a creation time and an identifier and offers an
 * overridable name, dictionary form, description, flush flag and timestamp, and four subclasses
 * that override these. Predefined events keep a kind name plus predefined and custom attribute
 * dictionaries, and are built by static factories that take one Argument per attribute and an
 * optional custom dictionary. Lifecycle events take their name from the constructor or derive it
 * from a notification. Custom events keep a host-given name with optional attributes. Crash events
 * report the crash's own date as their timestamp and can also carry the crashed launch's session
 * and metadata.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Date.h"
#include "platform/base/DecimalNumber.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "reporting/UsageKit/events/USKAttributeDictionary.h"

namespace reporting {

// The base of every analytics event: when it was made and its own identifier.
class USKEvent {
public:
    USKEvent();
    virtual ~USKEvent() = default;
    // Base defaults that subclasses override: a plain event is named "unknown", serialises to an
    // empty dictionary and never asks for a flush.
    virtual std::string name() const { return "unknown"; }
    virtual platform::Value::Dictionary dictionaryRepresentation() const { return {}; }
    virtual bool triggersFlush() const { return false; }
    // Virtual so a subclass can report a time other than the one kept at construction;
    // USKCrashEvent does this and returns its crash date.
    virtual platform::Date timestamp() const { return timestamp_; }
    // Not virtual: every subclass uses the identifier held in the base.
    const std::string& identifier() const { return identifier_; }
    virtual std::string description() const;

private:
    // Private with no setters, so only the base constructor can fill these two fields, and
    // subclasses cannot change them afterwards.
    platform::Date timestamp_;
    std::string identifier_;
};

// One of the kit's named events with its predefined and custom attributes.
class USKPredefinedEvent : public USKEvent {
public:
    using Argument = platform::Value;  // none: the attribute is left out
    using Price = std::optional<platform::DecimalNumber>;

    // Every predefined event returns this same name, so one kind is told apart from another only
    // by predefinedEventName_.
    std::string name() const override { return "predefined"; }
    platform::Value::Dictionary dictionaryRepresentation() const override;
    std::string description() const override;

    const std::string& predefinedEventName() const { return predefinedEventName_; }
    void setPredefinedEventName(std::string name) { predefinedEventName_ = std::move(name); }
    // The non-const overloads return references, so callers edit the stored attributes in place
    // rather than a copy.
    USKAttributeDictionary& predefinedAttributes() { return predefinedAttributes_; }
    const USKAttributeDictionary& predefinedAttributes() const { return predefinedAttributes_; }
    USKAttributeDictionary& customAttributes() { return customAttributes_; }
    const USKAttributeDictionary& customAttributes() const { return customAttributes_; }
    // Replaces the whole custom set; to add or change a single attribute, edit through
    // customAttributes() instead.
    void setCustomAttributes(USKAttributeDictionary attributes) { customAttributes_ = std::move(attributes); }

    using Custom = std::optional<platform::Value::Dictionary>;
    // Each factory takes one Argument per attribute, in the order the factory's name lists them,
    // then the optional custom dictionary, and returns the event as a shared pointer.
    static std::shared_ptr<USKPredefinedEvent> signUpEventWithMethod_success_customAttributes(
        const Argument& method, const Argument& success, const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent> loginEventWithMethod_success_customAttributes(
        const Argument& method, const Argument& success, const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent>
    shareEventWithMethod_contentName_contentType_contentId_customAttributes(const Argument& method,
                                                                            const Argument& contentName,
                                                                            const Argument& contentType,
                                                                            const Argument& contentId,
                                                                            const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent> inviteEventWithMethod_customAttributes(const Argument& method,
                                                                                      const Custom& custom);
    // Price is an optional decimal number rather than a general Argument; an empty optional stands
    // for no price.
    static std::shared_ptr<USKPredefinedEvent>
    purchaseEventWithPrice_currency_success_itemName_itemType_itemId_customAttributes(
        const Price& price, const Argument& currency, const Argument& success, const Argument& itemName,
        const Argument& itemType, const Argument& itemId, const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent> levelStartEventWithLevelName_customAttributes(
        const Argument& levelName, const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent> levelEndEventWithLevelName_score_success_customAttributes(
        const Argument& levelName, const Argument& score, const Argument& success, const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent>
    addToCartEventWithPrice_currency_itemName_itemType_itemId_customAttributes(
        const Price& price, const Argument& currency, const Argument& itemName, const Argument& itemType,
        const Argument& itemId, const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent>
    startCheckoutEventWithPrice_currency_itemCount_customAttributes(const Price& price,
                                                                    const Argument& currency,
                                                                    const Argument& itemCount,
                                                                    const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent>
    ratingEventWithRating_contentName_contentType_contentId_customAttributes(const Argument& rating,
                                                                             const Argument& contentName,
                                                                             const Argument& contentType,
                                                                             const Argument& contentId,
                                                                             const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent>
    contentViewEventWithName_contentType_contentId_customAttributes(const Argument& contentName,
                                                                    const Argument& contentType,
                                                                    const Argument& contentId,
                                                                    const Custom& custom);
    static std::shared_ptr<USKPredefinedEvent> searchEventWithQuery_customAttributes(const Argument& query,
                                                                                     const Custom& custom);

private:
    // Private, so code outside the class cannot build a predefined event from a raw type string
    // and must call one of the named factories.
    static std::shared_ptr<USKPredefinedEvent> make(const std::string& type, const Custom& custom);
    std::string predefinedEventName_;
    USKAttributeDictionary predefinedAttributes_;
    USKAttributeDictionary customAttributes_;
};

// Launch, install and application-state events.
class USKLifecycleEvent : public USKEvent {
public:
    // Builds a lifecycle event whose name is derived from a platform notification rather than
    // passed in directly.
    static std::shared_ptr<USKLifecycleEvent> eventWithNotification(
        const platform::Notification& notification);
    static std::shared_ptr<USKLifecycleEvent> installEvent();
    static std::shared_ptr<USKLifecycleEvent> appLaunchedEvent();
    static const std::map<std::string, std::string>& notificationNameMap();
    static std::string nameFromNotification(const platform::Notification& notification);

    // Accepts any string; name() later returns it unchanged, so lifecycle events are told apart
    // only by this name.
    explicit USKLifecycleEvent(std::string name) : name_(std::move(name)) {}  // initWithName:
    std::string name() const override { return name_; }
    platform::Value::Dictionary dictionaryRepresentation() const override;
    bool triggersFlush() const override;

private:
    std::string name_;
};

// An event the host names itself, with its own attributes.
class USKCustomEvent : public USKEvent {
public:
    // The attributes are stored as an optional, so no attributes and an empty dictionary stay
    // distinct here until attributesDictionary() converts them.
    USKCustomEvent(std::string customEventName, std::optional<platform::Value::Dictionary> customAttributes);
    std::string name() const override { return "custom"; }
    platform::Value::Dictionary dictionaryRepresentation() const override;
    std::string description() const override;
    const std::string& customEventName() const { return customEventName_; }
    const std::optional<platform::Value::Dictionary>& customAttributes() const { return customAttributes_; }
    void setCustomAttributes(std::optional<platform::Value::Dictionary> a) {
        customAttributes_ = std::move(a);
    }
    // Builds a new USKAttributeDictionary on every call and returns it by value, so edits to the
    // result never reach customAttributes_; use setCustomAttributes to change the stored set.
    USKAttributeDictionary attributesDictionary() const { return USKAttributeDictionary(customAttributes_); }

private:
    std::string customEventName_;
    std::optional<platform::Value::Dictionary> customAttributes_;
};

// The previous launch's crash, dated at the crash.
class USKCrashEvent : public USKEvent {
public:
    USKCrashEvent(platform::Date crashTimestamp, int64_t crashState);  // initWithTimestamp:crashState:
    std::string name() const override { return "app_crashed"; }
    platform::Value::Dictionary dictionaryRepresentation() const override;
    // Overrides the base time: a crash event is dated at the crash, so the construction time kept
    // in the base is never reported, and setCrashTimestamp changes what timestamp() returns.
    platform::Date timestamp() const override { return crashTimestamp_; }
    platform::Date crashTimestamp() const { return crashTimestamp_; }
    void setCrashTimestamp(platform::Date date) { crashTimestamp_ = date; }
    int64_t crashState() const { return crashState_; }
    void setCrashState(int64_t state) { crashState_ = state; }
    // Static, so the text depends only on the state value passed in and no event is needed to get
    // it.
    static std::string payloadStringForCrashState(int64_t state);

    // The launch that crashed, when the crash kit named it, and the metadata that launch kept: the event's
    // log is headed by that launch, and its being on disk is announced for that session. Neither is part
    // of the event's own line.
    const std::optional<std::string>& crashedSession() const { return crashedSession_; }
    const std::optional<platform::Value::Dictionary>& crashedLaunchMetadata() const {
        return crashedLaunchMetadata_;
    }
    // Sets the session and the metadata together. After this call the session is always present
    // while the metadata may still be absent; before the first call both are empty.
    void setCrashedLaunch(std::string session, std::optional<platform::Value::Dictionary> metadata) {
        crashedSession_ = std::move(session);
        crashedLaunchMetadata_ = std::move(metadata);
    }

private:
    platform::Date crashTimestamp_;
    int64_t crashState_;
    std::optional<std::string> crashedSession_;
    std::optional<platform::Value::Dictionary> crashedLaunchMetadata_;
};

}  // namespace reporting
