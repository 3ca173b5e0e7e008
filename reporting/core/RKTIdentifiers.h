#pragma once

namespace reporting {

// The reverse-domain prefixes that begin the kit's queue labels, stored keys, folders and error
// domains: one for each of the kit's makers, its core, its crash kit and its analytics kit. The crash
// kit's must stay equal to the one the crash kit records in its reports (reporting/crash/CRKIdentity.h).
constexpr const char* RKTMakerReverseDomainPrefix = "io.reportkit";
constexpr const char* RKTCoreReverseDomainPrefix = "com.reportkit.core";
constexpr const char* RKTCrashKitReverseDomainPrefix = "com.reportkit";
constexpr const char* RKTUsageKitReverseDomainPrefix = "com.reportkit.usage";

// Posted by the analytics kit, on its event queue, once the crash event it was handed for an earlier
// launch is on disk, or once it has decided never to record it (collection off, sampled out). The
// userInfo's "session_id" names the launch that crashed; the crash kit then counts that crash as told.
constexpr const char* RKTCrashEventSettledNotification = "com.reportkit.usage.CrashEventSettled";

}  // namespace reporting
