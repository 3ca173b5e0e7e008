/*
 * Keeps the analytics kit's crash ledger as one binary property-list file per crashed session
 * under "crash-events". noteCrash writes an owed entry from a report, holding its date and the
 * launch metadata that keepLaunchMetadata left in the report folder. owedCrashes reads those
 * entries back, oldest first, and markTold moves one into "told" by a single rename once
 * delivered. tidy runs at a launch's start: it drops told entries whose sessions are no longer
 * listed and clears leftover temporary files among the owed.
 */
#include "reporting/crash/store/CRKCrashEventLedger.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/PropertyList.h"
#include "reporting/crash/store/CRKFileManager.h"
#include "reporting/crash/store/CRKInternalReport.h"

namespace reporting {

namespace {

constexpr const char* kDateKey = "date";
constexpr const char* kMetadataKey = "metadata";

// Fails when the dictionary cannot be serialized or the atomic 0600 write fails; the caller logs.
bool save(const std::string& path, const platform::Value::Dictionary& dictionary) {
    const auto bytes =
        platform::PropertyList::dataFromValue(platform::Value(dictionary), platform::PropertyList::Format::Binary);
    return bytes && platform::Files::writeAtomically(path, *bytes, 0600);
}

// A dictionary saved by `save`, or none (with a log line) for a file that holds anything else.
std::optional<platform::Value::Dictionary> load(const std::string& path) {
    // A missing, unreadable or non-dictionary file all come back as none, so callers treat a
    // damaged entry like an absent one.
    if (!platform::Files::isRegularFile(path)) return std::nullopt;
    const auto bytes = platform::Files::read(path);
    if (!bytes) return std::nullopt;
    const auto value = platform::PropertyList::valueFromData(*bytes);
    if (!value || !value->dictionary()) {
        platform::logf("[CrashKit:Crash] %s holds no dictionary; read as empty", path.c_str());
        return std::nullopt;
    }
    return *value->dictionary();
}

}  // namespace

CRKCrashEventLedger::CRKCrashEventLedger(std::string structurePath)
    : root_(CRKPathByAppendingComponent(structurePath, "crash-events")) {}

std::string CRKCrashEventLedger::owedPath() const {
    return CRKPathByAppendingComponent(root_, "owed");
}

std::string CRKCrashEventLedger::toldPath() const {
    return CRKPathByAppendingComponent(root_, "told");
}

std::string CRKCrashEventLedger::entryPath(const std::string& folder, const std::string& session) const {
    return CRKPathByAppendingComponent(folder, session);
}

bool CRKCrashEventLedger::keepLaunchMetadata(const std::string& reportFolder,
                                             const platform::Value::Dictionary& metadata) const {
    const std::string path = CRKPathByAppendingComponent(reportFolder, kLaunchMetadataFileName);
    if (save(path, metadata)) return true;
    platform::logf("[CrashKit:Crash] Unable to keep this launch's analytics metadata in %s", path.c_str());
    return false;
}

std::optional<platform::Value::Dictionary> CRKCrashEventLedger::launchMetadataOfReport(
    const std::string& reportFolder) {
    return load(CRKPathByAppendingComponent(reportFolder, kLaunchMetadataFileName));
}

bool CRKCrashEventLedger::isOwed(const std::string& session) const {
    // A session that CRKFileManager::isPlainFileName rejects is never reported as owed or told,
    // and no path is built from it.
    return CRKFileManager::isPlainFileName(session) && platform::Files::exists(entryPath(owedPath(), session));
}

bool CRKCrashEventLedger::isTold(const std::string& session) const {
    return CRKFileManager::isPlainFileName(session) && platform::Files::exists(entryPath(toldPath(), session));
}

bool CRKCrashEventLedger::noteCrash(const CRKInternalReport& report) const {
    const std::string& session = report.identifier();
    if (!CRKFileManager::isPlainFileName(session)) {
        platform::logf("[CrashKit:Crash] A crash report without a usable session identifier is not told of");
        return false;
    }
    // A session noted before keeps its first entry, so a report seen again in a later launch is
    // not told of twice; the false return lets the caller tell this apart from a new note.
    if (isTold(session) || isOwed(session)) return false;
    platform::Value::Dictionary entry;
    // Date and metadata are both optional; an entry with neither is still saved as an empty
    // dictionary, and its file alone makes the crash owed.
    if (const auto date = report.dateCreated()) entry[kDateKey] = platform::Value(*date);
    if (auto metadata = launchMetadataOfReport(report.path())) entry[kMetadataKey] = std::move(*metadata);
    if (!platform::Files::createDirectories(owedPath(), 0700) || !save(entryPath(owedPath(), session), entry)) {
        platform::logf("[CrashKit:Crash] Unable to note the crash of session %s for the analytics kit",
                       session.c_str());
        return false;
    }
    return true;
}

std::vector<CRKCrashEventLedger::OwedCrash> CRKCrashEventLedger::owedCrashes() const {
    std::vector<OwedCrash> owed;
    for (const std::string& session : platform::Files::listDirectory(owedPath())) {
        // Hidden names are an atomic save's temporary copies.
        if (session.empty() || session[0] == '.') continue;
        OwedCrash crash;
        crash.session = session;
        // An entry that cannot be loaded still yields an owed crash carrying only its session, so
        // it is not silently lost.
        if (const auto entry = load(entryPath(owedPath(), session))) {
            if (const auto found = entry->find(kDateKey); found != entry->end() && found->second.date())
                crash.date = *found->second.date();
            if (const auto found = entry->find(kMetadataKey); found != entry->end() && found->second.dictionary())
                crash.metadata = *found->second.dictionary();
        }
        owed.push_back(std::move(crash));
    }
    // An undated crash sorts as time 0, so it comes first; ties keep listing order. Example: dates
    // 200, none, 100 give none, 100, 200.
    std::stable_sort(owed.begin(), owed.end(), [](const OwedCrash& a, const OwedCrash& b) {
        const double left = a.date ? a.date->timeIntervalSince1970() : 0;
        const double right = b.date ? b.date->timeIntervalSince1970() : 0;
        return left < right;
    });
    return owed;
}

bool CRKCrashEventLedger::markTold(const std::string& session) const {
    // Only an owed entry can become told, and the move is one rename, so a session is never in
    // both folders after success.
    if (!isOwed(session)) return false;
    if (!platform::Files::createDirectories(toldPath(), 0700) ||
        !platform::Files::move(entryPath(owedPath(), session), entryPath(toldPath(), session))) {
        platform::logf("[CrashKit:Crash] Unable to mark the crash of session %s as told", session.c_str());
        return false;
    }
    return true;
}

void CRKCrashEventLedger::tidy(const std::set<std::string>& sessions) const {
    // Owed entries themselves are never removed here, only what interrupted atomic saves left
    // behind.
    platform::Files::removeLeftoverTemporaryFilesInFolder(owedPath());
    for (const std::string& name : platform::Files::listDirectory(toldPath())) {
        // A told entry is kept while its session is still in `sessions`, so a report found again
        // there is seen as told rather than noted anew.
        if (sessions.count(name)) continue;
        platform::Files::remove(entryPath(toldPath(), name));
    }
}

}  // namespace reporting
