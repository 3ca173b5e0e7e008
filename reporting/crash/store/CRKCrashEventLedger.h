#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Date.h"
#include "platform/base/Value.h"

namespace reporting {

class CRKInternalReport;

// What the analytics kit is owed of the crashes earlier launches left, so that each crash is told once,
// as one event headed by the metadata of the launch that crashed, whatever quits or crashes come between.
//
// Kept beside the reports, one file per crashed launch, named after its session identifier:
//   v3/crash-events/owed/<session>   the crash is owed: its date and the crashed launch's metadata
//   v3/crash-events/told/<session>   the analytics kit has the crash's event on disk
// A crash becomes owed when its report is first found in active, before the report moves on: from then on
// the entry, not the report, says what is owed, so a report sent, packaged, or sent back to active by a
// quit changes nothing. The entry becomes told by one rename, only once the analytics kit says the event
// is on disk (or that it will never record it); a launch that ends first leaves it owed for the next.
// A told entry stays while its report may still be found in active, so a report sent back there is not
// told of twice.
//
// Each launch keeps its own analytics metadata in its report folder, in a hidden file that is never
// packaged: the crash is headed by the launch that crashed, not by whichever launch started the analytics
// kit last. Every file is private (0600, in 0700 folders) and saved atomically.
class CRKCrashEventLedger {
public:
    static constexpr const char* kLaunchMetadataFileName = ".analytics-metadata.plist";

    struct OwedCrash {
        std::string session;
        std::optional<platform::Date> date;  // the crashed launch's start, as the crash event gives it
        std::optional<platform::Value::Dictionary> metadata;  // none when the launch kept none
    };

    // `structurePath`: the report store's versioned folder (CRKFileManager::structurePath).
    explicit CRKCrashEventLedger(std::string structurePath);

    std::string owedPath() const;
    std::string toldPath() const;

    // The launch's analytics metadata, kept in its report folder.
    bool keepLaunchMetadata(const std::string& reportFolder, const platform::Value::Dictionary& metadata) const;
    static std::optional<platform::Value::Dictionary> launchMetadataOfReport(const std::string& reportFolder);

    // Notes an earlier launch's crash, found in its report: true when it is owed from now on, false when it
    // was told or owed already, or cannot be noted (logged).
    bool noteCrash(const CRKInternalReport& report) const;
    bool isOwed(const std::string& session) const;
    bool isTold(const std::string& session) const;
    // Every crash owed, the earliest first.
    std::vector<OwedCrash> owedCrashes() const;
    // The analytics kit has the crash's event on disk: the entry is told (a rename). False when no crash of
    // that session was owed.
    bool markTold(const std::string& session) const;
    // At a launch's start, before any report moves: forgets the told crashes whose report can no longer
    // be found in active (`sessions` are the report folders that may still be found there), and removes
    // what interrupted saves left among the owed.
    void tidy(const std::set<std::string>& sessions) const;

private:
    std::string entryPath(const std::string& folder, const std::string& session) const;

    std::string root_;
};

}  // namespace reporting
