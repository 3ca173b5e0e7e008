/*
 * Exercises the crash context's start-up and the helpers around it through a fixture that gives
 * each test its own run folder under the test home and resets the shared context on teardown. Hook
 * functions stand in for the start-up steps and note each call in a mutex-guarded list, so tests
 * can check which steps ran, with what arguments, and in what order. A derived fixture holds each
 * start-up's user-logging block at a gate and sets the initializer's wait to zero, which covers
 * start-ups that finish after their context was torn down or started again. The remaining tests
 * cover the metadata and crash-time record sections, the first-fatal-event flag, the diagnostic
 * logger's formatting, the guarded allocator's layout and heap fallback, OS version numbers,
 * delayed operations, and the hex, UUID, unlink and memory-reading helpers.
 */
#include "reporting/crash/CRKContext.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/DispatchQueue.h"
#include "platform/storage/Files.h"
#include "platform/storage/StandardFolders.h"
#include "platform/system/SystemVersion.h"
#include "reporting/crash/CRKHost.h"
#include "reporting/crash/CRKSDKLog.h"
#include "reporting/crash/CRKUtilities.h"
#include "reporting/crash/capture/CRKHandler.h"
#include "reporting/crash/store/CRKFileReader.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace reporting;
using platform::Value;

// The start-up blocks run concurrently on the global queue, so their record is locked.
std::mutex callsMutex;
// Cleared in each SetUp, so a test sees only the calls made by its own start-up.
std::vector<std::string> calls;
// The answer the debuggerAttached hook gives. It is reset to false in each SetUp, and the debugger
// test sets it before it installs the hooks.
std::atomic<bool> debuggerPresent{false};

void note(const std::string& call) {
    std::lock_guard<std::mutex> lock(callsMutex);
    calls.push_back(call);
}

// Notes the key cap and whether the log descriptor is either unset (-1) or a real descriptor. With
// the fixture's data this gives "logging 64 1", because to_string of a bool yields "1" or "0".
void startUserLogging(CRKReadOnlyContext*, CRKWritableContext* writable, const CRKContextInitData* data) {
    // Another start-up block may be opening the kit's log at this moment: the descriptor is read as the
    // log installs it, atomically.
    const int32_t descriptor = std::atomic_ref<int32_t>(writable->logDescriptor).load();
    note("logging " + std::to_string(data->maxCustomKeys) + " " +
         std::to_string(descriptor == -1 || descriptor >= 0));
}
// Checks that the hook runs on a fresh writable context: the image file is not yet open, and the
// last image slot is still zero.
void startBinaryImages(const char* path, CRKWritableContext* writable) {
    note(std::string("images ") + path);
    EXPECT_EQ(writable->binaryImageFile.descriptor, -1);
    EXPECT_EQ(writable->binaryImages[CRKBinaryImageSlotCount - 1].base, 0u);
}
// Notes the signal record path and checks that the signal stack has the standard size before it
// reports success.
bool installSignals(CRKReadOnlyContext* readonly) {
    note(std::string("signals ") + readonly->signal.path);
    EXPECT_EQ(readonly->signalStack.size, CRKContextStackSize);
    return true;
}
bool installMach(CRKReadOnlyContext*) {
    note("mach");
    return true;
}
// With the fixture's data (maxCustomExceptions = 16) this notes "exceptions 16".
bool installExceptions(CRKReadOnlyContext* readonly) {
    note("exceptions " + std::to_string(readonly->exception.maxCustomExceptions));
    return true;
}
bool debugger() {
    return debuggerPresent;
}
// Writes a one-entry "executable" section. The metadata file gains it as its fourth section, after
// identity, host and application.
bool recordExecutable(CRKFile* file) {
    CRKFileWriteSectionStart(file, "executable");
    CRKFileWriteHashStart(file);
    CRKFileWriteHashEntryString(file, "architecture", "x86_64");
    CRKFileWriteHashEnd(file);
    CRKFileWriteSectionEnd(file);
    return true;
}
// Writes a "threads" section whose only entry is the thread number it is given. The crash-time
// test passes 77 through CRKHandler and finds it in the record's second section.
void recordProcess(CRKFile* file, uint64_t thread, const void*) {
    CRKFileWriteSectionStart(file, "threads");
    CRKFileWriteArrayStart(file);
    CRKFileWriteArrayEntryUInt64(file, thread);
    CRKFileWriteArrayEnd(file);
    CRKFileWriteSectionEnd(file);
}

// One object serves as both the crash callback target and the delivery delegate, and it counts
// each call it receives so tests can check for exactly one of each.
class Callback : public CRKCrashCallbackTarget, public CRKDeliveryDelegate {
public:
    void deliverCrashDelegateCallback() override { delivered++; }
    void potentiallySubmittableCrashOccurred() override { submittable++; }
    int delivered = 0;
    int submittable = 0;
};

// Fills every hook. Tests that need a different behaviour copy this and replace a single field.
CRKContextHooks allHooks() {
    CRKContextHooks hooks;
    hooks.startUserLogging = startUserLogging;
    hooks.startBinaryImages = startBinaryImages;
    hooks.installSignalHandlers = installSignals;
    hooks.installMachExceptionServer = installMach;
    hooks.installExceptionHandlers = installExceptions;
    hooks.debuggerAttached = debugger;
    hooks.recordExecutable = recordExecutable;
    hooks.recordProcess = recordProcess;
    return hooks;
}

class CRKContextTest : public testsupport::KestruneTest {
protected:
    void SetUp() override {
        KestruneTest::SetUp();
        // Each test's home is its own, so the run folder and every record written under it start
        // out empty.
        root_ = home() + "/run";
        mkdir(root_.c_str(), 0755);
        calls.clear();
        debuggerPresent = false;
    }
    void TearDown() override {
        CRKContextResetForTesting();
        // Clears the OS version set by the version test, so later tests see the real version.
        platform::SystemVersion::setOverride(std::nullopt);
        KestruneTest::TearDown();
    }

    // Fixed identity values that the metadata assertions compare against. The same pointer goes in
    // as both the callback target and the delivery delegate, so a null argument leaves both of
    // them unset.
    bool initialize(Callback* callback = nullptr) {
        CRKContextInitData data;
        data.apiKey = "api-key";
        data.rootPath = root_.c_str();
        data.sessionId = "session";
        data.installId = "install";
        data.customExceptionsEnabled = true;
        data.maxCustomExceptions = 16;
        data.maxCustomKeys = 64;
        data.crashCallbackTarget = callback;
        data.deliveryDelegate = callback;
        return CRKContextInitialize(&data);
    }

    // Reads the whole file as bytes. A file that cannot be opened yields an empty string.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    std::string root_;
};

TEST_F(CRKContextTest, StartUpFillsTheContextAndWritesTheMetadataFile) {
    CRKContextSetHooks(allHooks());
    EXPECT_FALSE(CRKContextIsInitialized());
    ASSERT_TRUE(initialize());
    ASSERT_TRUE(CRKContextIsInitialized());

    const CRKContext& context = CRKSharedContext();
    // Every derived path lies under the root given in the init data.
    EXPECT_STREQ(context.readonly->logPath, (root_ + "/sdk.log").c_str());
    EXPECT_STREQ(context.readonly->binaryImagePath, (root_ + "/binary_images.crkrecord").c_str());
    EXPECT_EQ(context.readonly->pageSize, uint64_t(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(context.loggingQueue->label(), "com.reportkit.crashkit.mac.logging");
    EXPECT_EQ(context.binaryImageQueue->label(), "com.reportkit.crashkit.mac.binary-images");
    EXPECT_EQ(context.exceptionQueue->label(), "com.reportkit.crashkit.mac.exception");
    // A completed start-up leaves the allocator's regions protected.
    EXPECT_TRUE(context.allocator->isProtected);
    // The stacks and the writable context come from the writable region.
    const auto inWritable = [&](const void* p) {
        // Half-open range test: start <= p < start + size.
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= context.allocator->writable.start &&
               at < context.allocator->writable.start + context.allocator->writable.size;
    };
    EXPECT_TRUE(inWritable(context.readonly->signalStack.start));
    EXPECT_TRUE(inWritable(context.readonly->machStack.start));
    EXPECT_TRUE(inWritable(context.writable));
    EXPECT_EQ(context.readonly->machStack.size, CRKContextMachStackSize);
    // Both crash stacks must have at least the standard size and be entirely zero, since nothing
    // clears them after allocation.
    for (const auto& stack : {context.readonly->signalStack, context.readonly->machStack}) {
        ASSERT_GE(stack.size, CRKContextStackSize);
        const auto* bytes = static_cast<const unsigned char*>(stack.start);
        EXPECT_TRUE(std::all_of(bytes, bytes + stack.size, [](unsigned char byte) { return byte == 0; }));
    }

    // The start-up blocks run concurrently, so their order varies from run to run. Sorting turns
    // the check into one on the set of calls and their arguments.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"exceptions 16", "images " + root_ + "/binary_images.crkrecord",
                                        "logging 64 1", "mach", "signals " + root_ + "/signal.crkrecord"}));

    auto sections = CRKFileReadSections((root_ + "/metadata.crkrecord").c_str(), false);
    ASSERT_TRUE(sections);
    // Identity, host, application, and the executable section from the recordExecutable hook.
    ASSERT_EQ(sections->size(), 4u);
    const Value& identity = (*sections)[0]["identity"];
    EXPECT_EQ(*identity["generator"].string(), "CrashKit Mac SDK/3.12.0");
    EXPECT_EQ(*identity["build_version"].string(), "136");
    EXPECT_EQ(*identity["display_version"].string(), "3.12.0");
    EXPECT_EQ(*identity["api_key"].string(), "api-key");
    EXPECT_EQ(*identity["session_id"].string(), "session");
    EXPECT_EQ(*identity["install_id"].string(), "install");
    // The key must be present with a null value, not absent: isNull alone would also pass for a
    // missing key, so the count check is added.
    EXPECT_TRUE(identity["beta_token"].isNull());
    EXPECT_TRUE(identity.dictionary()->count("beta_token"));
    EXPECT_TRUE(identity["absolute_log_timestamps"].number()->boolValue());
    // Only checks for a plausible seconds-since-epoch value rather than zero.
    EXPECT_GT(identity["started_at"].number()->unsignedLongLongValue(), 1600000000u);
    const Value& host = (*sections)[1]["host"];
    EXPECT_EQ(*host["platform"].string(), "mac");
    EXPECT_EQ(*host["os_display_version"].string(), "10.14.6");
    EXPECT_TRUE(host["machine"].string());
    const Value& application = (*sections)[2]["application"];
    EXPECT_TRUE(application["bundle_id"].string());
    EXPECT_TRUE(application["custom_bundle_id"].isNull());
    EXPECT_EQ(*(*sections)[3]["executable"]["architecture"].string(), "x86_64");
}

// The image table starts before the handlers go in, never beside them: a crash the instant the handlers
// are in is walked through the table's images. The image hook holds on until every start-up block that
// can run without it has finished (bounded, should other work keep a queue busy); the handlers still
// come after it.
static void startBinaryImagesLast(const char*, CRKWritableContext*) {
    // Waits until at most one piece of work, this block itself, is in flight. The 120-second
    // deadline only keeps a busy queue from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (platform::DispatchQueue::workInFlight() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    note("images started");
}

// If the handlers were installed while the image hook was still waiting, their notes would land
// before "images started".
TEST_F(CRKContextTest, TheHandlersGoInOnlyOnceTheImageTableHasStarted) {
    CRKContextHooks hooks = allHooks();
    hooks.startBinaryImages = startBinaryImagesLast;
    CRKContextSetHooks(hooks);
    ASSERT_TRUE(initialize());
    // Gives the index of the first call that starts with the prefix, or calls.size() when there is
    // none; hence each lookup is asserted to be in range first.
    const auto at = [](const std::string& prefix) {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }) -
               calls.begin();
    };
    const auto images = at("images started");
    ASSERT_LT(size_t(images), calls.size());
    for (const char* handlers : {"signals", "mach", "exceptions"}) {
        ASSERT_LT(size_t(at(handlers)), calls.size()) << handlers;
        EXPECT_GT(at(handlers), images)
            << handlers << " before the image table: " << ::testing::PrintToString(calls);
    }
}

// The metadata file is whole before any handler goes in: a crash the instant a handler is in leaves a
// record that the next launch keeps only beside that file. Its writing holds on (as the image hook above
// does) until every start-up block that can run without it has finished, so a handler that did not wait
// for it would find it missing every time; the signal hook reads what is there.
static bool recordExecutableLast(CRKFile* file) {
    // Same bounded wait as the image hook. It delays the executable section, which is the last
    // part of the metadata file to be written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (platform::DispatchQueue::workInFlight() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return recordExecutable(file);
}
// A hook is a plain function pointer and cannot capture, so the path is passed to it through this
// static.
static std::string metadataPath;
// Notes what the metadata file holds when the signal handlers go in. Unless all four sections are
// readable the note says "no metadata", and any field that is missing shows as "-".
static bool installSignalsReadingMetadata(CRKReadOnlyContext* readonly) {
    const auto sections = CRKFileReadSections(metadataPath.c_str(), false);
    std::string seen = "no metadata";
    if (sections && sections->size() == 4) {
        const Value& identity = (*sections)[0]["identity"];
        seen = (identity["session_id"].string() ? *identity["session_id"].string() : "-") + " " +
               (identity["install_id"].string() ? *identity["install_id"].string() : "-") + " " +
               ((*sections)[3]["executable"].dictionary() ? "executable" : "-");
    }
    note("metadata at signals: " + seen);
    return installSignals(readonly);
}

// The exact note "session install executable" appears only if the identity and the delayed
// executable section were both written before the signal hook ran.
TEST_F(CRKContextTest, TheMetadataFileIsWholeBeforeAnyHandlerGoesIn) {
    CRKContextHooks hooks = allHooks();
    hooks.recordExecutable = recordExecutableLast;
    hooks.installSignalHandlers = installSignalsReadingMetadata;
    metadataPath = root_ + "/metadata.crkrecord";
    CRKContextSetHooks(hooks);
    ASSERT_TRUE(initialize());
    std::lock_guard<std::mutex> lock(callsMutex);
    const bool whole = std::find(calls.begin(), calls.end(),
                                 "metadata at signals: session install executable") != calls.end();
    EXPECT_TRUE(whole) << ::testing::PrintToString(calls);
}

// What the user-logging hook saw of the start-up texts: where they were and what they said.
static std::vector<std::pair<const void*, std::string>> textsSeen;
static void startUserLoggingSeeingTexts(CRKReadOnlyContext*, CRKWritableContext*,
                                        const CRKContextInitData* data) {
    std::lock_guard<std::mutex> lock(callsMutex);
    for (const char* text : {data->apiKey, data->customBundleId, data->rootPath, data->sessionId,
                             data->installId, data->betaToken})
        textsSeen.emplace_back(text, text ? text : "<none>");
}

// The hook may run after the start-up wait has returned and the caller has freed its texts: it reads
// copies of them, never the caller's memory.
TEST_F(CRKContextTest, TheUserLoggingHookReadsItsOwnCopiesOfTheTexts) {
    // Only the user-logging hook is set, so only its notes are recorded.
    CRKContextHooks hooks;
    hooks.startUserLogging = startUserLoggingSeeingTexts;
    CRKContextSetHooks(hooks);
    textsSeen.clear();
    // The vector owns the caller's copies of the texts, and their addresses are compared against
    // the ones the hook saw.
    std::vector<std::string> texts = {"api-key", "com.custom", root_, "session", "install", "beta"};
    CRKContextInitData data;
    data.apiKey = texts[0].c_str();
    data.customBundleId = texts[1].c_str();
    data.rootPath = texts[2].c_str();
    data.sessionId = texts[3].c_str();
    data.installId = texts[4].c_str();
    data.betaToken = texts[5].c_str();
    ASSERT_TRUE(CRKContextInitialize(&data));
    ASSERT_TRUE(CRKContextIsInitialized());

    std::lock_guard<std::mutex> lock(callsMutex);
    ASSERT_EQ(textsSeen.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(textsSeen[i].second, texts[i]);
        // A different address with the same content shows that the hook read a copy of the text,
        // not the caller's buffer.
        EXPECT_NE(textsSeen[i].first, static_cast<const void*>(texts[i].c_str())) << texts[i];
    }
}

// With a debugger attached, only the image and logging blocks note a call. The context still
// records that flag, logs why no handler was installed, and writes the metadata file.
TEST_F(CRKContextTest, WithADebuggerNoHandlerIsInstalledButTheRestRuns) {
    debuggerPresent = true;
    CRKContextSetHooks(allHooks());
    ASSERT_TRUE(initialize());
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"images " + root_ + "/binary_images.crkrecord", "logging 64 1"}));
    EXPECT_TRUE(CRKSharedContext().readonly->debuggerAttached);
    EXPECT_NE(contents(root_ + "/sdk.log").find("Debugger present - not installing handlers\n"),
              std::string::npos);
    EXPECT_TRUE(exists(root_ + "/metadata.crkrecord"));
}

// Start-ups whose blocks outlive the initializer's wait. Each start-up holds in its user-logging block at
// a gate of its own (picked by the start-up data's key cap) until the test opens it; the initializer
// waits for none of them. The real-time bounds only catch a hang.
constexpr auto kHangBound = std::chrono::seconds(120);

// A one-shot rendezvous between a held start-up block and the test. A single condition variable
// carries both the arrival and the opening, so each change wakes every waiter.
class StartupGate {
public:
    void arriveAndHold() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        // The result of the wait is ignored: once the bound passes, the block carries on even if
        // the gate was never opened.
        changed_.wait_for(lock, kHangBound, [&] { return open_; });
    }
    bool waitForArrival() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns false only if the hang bound passed before the block arrived.
        return changed_.wait_for(lock, kHangBound, [&] { return arrived_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

// Points at the running fixture's gates. SetUp sets it before any hooked start-up can run.
StartupGate* startupGates = nullptr;

void startUserLoggingHeld(CRKReadOnlyContext*, CRKWritableContext*, const CRKContextInitData* data) {
    // initializeHeld puts the gate index (0 or 1) in the key cap, so each start-up finds its own
    // gate.
    startupGates[data->maxCustomKeys].arriveAndHold();
}

class CRKContextLateStartUpTest : public CRKContextTest {
protected:
    void SetUp() override {
        CRKContextTest::SetUp();
        startupGates = gates_;
        CRKContextHooks hooks = allHooks();
        hooks.startUserLogging = startUserLoggingHeld;
        CRKContextSetHooks(hooks);
        // A zero wait makes the initializer return without waiting for the start-up blocks, so
        // every start-up here finishes late.
        CRKContextSetStartupWaitForTesting(0);
    }
    void TearDown() override {
        // A test that stopped early still lets its start-ups end before the context goes.
        for (StartupGate& gate : gates_) gate.open();
        EXPECT_TRUE(CRKContextWaitForStartUpsForTesting(0, kHangBound.count()));
        CRKContextTest::TearDown();
    }

    // Starts the context in a folder and with a session of its own, held at gate `which`.
    bool initializeHeld(int which) {
        // Gate 0 runs in "first" and any other gate in "second". The folder name doubles as the
        // session id, so each start-up's metadata can be told apart.
        const std::string name = which == 0 ? "first" : "second";
        const std::string folder = root_ + "/" + name;
        mkdir(folder.c_str(), 0755);
        CRKContextInitData data;
        data.rootPath = folder.c_str();
        data.sessionId = name.c_str();
        // The key cap carries the gate index to startUserLoggingHeld.
        data.maxCustomKeys = uint32_t(which);
        return CRKContextInitialize(&data);
    }

    StartupGate gates_[2];
};

// The context is reset while the block is held. When the block is released, it must leave the old
// read-only context uninitialised and its allocator unprotected, and it must log that nothing was
// written.
TEST_F(CRKContextLateStartUpTest, AStartUpFinishingAfterItsContextWasTornDownWritesNothing) {
    testsupport::LogCapture log;
    ASSERT_TRUE(initializeHeld(0));
    ASSERT_TRUE(gates_[0].waitForArrival());
    // The initializer's zero wait gave up, so the first folder's log records the delayed start.
    EXPECT_NE(contents(root_ + "/first/sdk.log").find("] Error: Delayed initialization\n"),
              std::string::npos);
    EXPECT_FALSE(CRKContextIsInitialized());
    // Kept from before the reset so the late block's effect on them can be checked afterwards.
    const CRKReadOnlyContext* readonly = CRKSharedContext().readonly;
    const CRKAllocator* allocator = CRKSharedContext().allocator;
    ASSERT_TRUE(readonly && allocator);

    CRKContextResetForTesting();
    gates_[0].open();
    ASSERT_TRUE(CRKContextWaitForStartUpsForTesting(0, kHangBound.count()));
    EXPECT_FALSE(CRKContextIsInitialized());
    EXPECT_FALSE(readonly->initialized);
    EXPECT_FALSE(allocator->isProtected);
    EXPECT_TRUE(log.contains("finished after its context was torn down; nothing was written into it"));
}

// A second start-up replaces the context while the first is held. Releasing the first must touch
// neither context, and the second must still finish as an ordinary late start-up.
TEST_F(CRKContextLateStartUpTest, AStartUpFinishingAfterTheContextStartedAgainLeavesTheNewOneAlone) {
    testsupport::LogCapture log;
    const CRKContext& context = CRKSharedContext();
    ASSERT_TRUE(initializeHeld(0));
    ASSERT_TRUE(gates_[0].waitForArrival());
    const CRKReadOnlyContext* first = context.readonly;
    const CRKAllocator* firstAllocator = context.allocator;
    ASSERT_TRUE(initializeHeld(1));
    ASSERT_TRUE(gates_[1].waitForArrival());
    const CRKReadOnlyContext* second = context.readonly;
    const CRKAllocator* secondAllocator = context.allocator;
    ASSERT_NE(first, second);

    gates_[0].open();
    // Gate 1 stays closed here, so only the first start-up is expected to end.
    ASSERT_TRUE(CRKContextWaitForStartUpsForTesting(1, kHangBound.count()));
    EXPECT_FALSE(CRKContextIsInitialized());
    EXPECT_FALSE(second->initialized);
    EXPECT_FALSE(secondAllocator->isProtected);
    EXPECT_FALSE(first->initialized);
    EXPECT_FALSE(firstAllocator->isProtected);
    EXPECT_TRUE(log.contains("finished after the context was started again; nothing was written into it"));

    // The second start-up still finishes as a late one does.
    gates_[1].open();
    ASSERT_TRUE(CRKContextWaitForStartUpsForTesting(0, kHangBound.count()));
    // Once released, the second start-up initialises the process's context, protects its
    // allocator, and writes metadata with session "second".
    EXPECT_TRUE(CRKContextIsInitialized());
    EXPECT_TRUE(secondAllocator->isProtected);
    EXPECT_TRUE(log.contains("finished after its wait gave up; the crash context is now initialised"));
    const auto sections = CRKFileReadSections((root_ + "/second/metadata.crkrecord").c_str(), false);
    ASSERT_TRUE(sections && !sections->empty());
    EXPECT_EQ(*(*sections)[0]["identity"]["session_id"].string(), "second");

    // Metadata is written from the read-only context it is given, whichever is the process's now.
    ASSERT_TRUE(CRKContextRecordMetadata(first, (root_ + "/first").c_str()));
    const auto firstSections = CRKFileReadSections((root_ + "/first/metadata.crkrecord").c_str(), false);
    ASSERT_TRUE(firstSections && !firstSections->empty());
    EXPECT_EQ(*(*firstSections)[0]["identity"]["session_id"].string(), "first");
}

TEST_F(CRKContextTest, MissingPiecesDegradeWithoutStoppingStartUp) {
    CRKContextInitData noRoot;
    // Null init data and data without a root path both fail. The reset then clears anything left
    // behind before the real start-up.
    EXPECT_FALSE(CRKContextInitialize(nullptr));
    EXPECT_FALSE(CRKContextInitialize(&noRoot));
    CRKContextResetForTesting();

    // No hooks at all: the metadata file still has its identity, host and application sections.
    ASSERT_TRUE(initialize());
    auto sections = CRKFileReadSections((root_ + "/metadata.crkrecord").c_str(), false);
    ASSERT_TRUE(sections);
    EXPECT_EQ(sections->size(), 3u);
    const std::string log = contents(root_ + "/sdk.log");
    EXPECT_NE(log.find("WARN  [CRKContextRecordMetadata:"), std::string::npos);
    EXPECT_NE(log.find("] Unable to write out executable metadata\n"), std::string::npos);
}

// The call returns whether a crash was already marked, and marks one only once the context exists.
// Before initialisation it returns false and marks nothing; after it, the first call returns false
// and marks, and every later call returns true.
TEST_F(CRKContextTest, TheFirstFatalEventWins) {
    EXPECT_FALSE(CRKContextMarkAndCheckIfCrashed());
    EXPECT_FALSE(CRKContextHasCrashed());
    ASSERT_TRUE(initialize());
    EXPECT_FALSE(CRKContextHasCrashed());
    EXPECT_FALSE(CRKContextMarkAndCheckIfCrashed());
    EXPECT_TRUE(CRKContextHasCrashed());
    EXPECT_TRUE(CRKContextMarkAndCheckIfCrashed());
    EXPECT_TRUE(CRKContextMarkAndCheckIfCrashed());
}

TEST_F(CRKContextTest, CrashTimeChainWritesProcessStorageAndCallsBack) {
    // Gives the storage step a Documents folder to examine.
    mkdir(platform::StandardFolders::documents().c_str(), 0755);
    CRKContextSetHooks(allHooks());
    Callback callback;
    ASSERT_TRUE(initialize(&callback));

    const std::string path = root_ + "/signal.crkrecord";
    CRKFile file;
    ASSERT_TRUE(CRKFileInitWithPath(&file, path.c_str(), false));
    CRKFileWriteSectionStart(&file, "signal");
    CRKFileWriteHashStart(&file);
    CRKFileWriteHashEntryUInt64(&file, "number", 11);
    CRKFileWriteHashEnd(&file);
    CRKFileWriteSectionEnd(&file);
    // The handler appends to the record that already holds the signal section: thread 77 through
    // the recordProcess hook, then storage, for three sections in all. It also calls the delivery
    // delegate once.
    CRKHandler(&file, 77, nullptr);
    CRKFileClose(&file);
    EXPECT_EQ(callback.delivered, 1);
    EXPECT_NE(contents(root_ + "/sdk.log").find("Performing syncrhonous crash callback"), std::string::npos);

    auto sections = CRKFileReadSections(path.c_str(), false);
    ASSERT_TRUE(sections);
    ASSERT_EQ(sections->size(), 3u);
    EXPECT_EQ((*sections)[1]["threads"].array()->at(0).number()->intValue(), 77);
    const Value& storage = (*sections)[2]["storage"];
    ASSERT_TRUE(storage.dictionary());
    EXPECT_GT(storage["total"].number()->unsignedLongLongValue(), 0u);
    EXPECT_LE(storage["free"].number()->unsignedLongLongValue(),
              storage["total"].number()->unsignedLongLongValue());

    // Immediate delivery reports one submittable crash to the callback target.
    CRKHandlerAttemptImmediateDelivery();
    EXPECT_EQ(callback.submittable, 1);
}

TEST_F(CRKContextTest, StorageFallsBackToTheHomesVolumeAndIsLeftOutWhenNeitherCanBeExamined) {
    const std::string realHome = home();
    struct statvfs volume;
    ASSERT_EQ(statvfs(realHome.c_str(), &volume), 0);
    // Total bytes of the volume holding the home folder, computed from statvfs as fragment size
    // times block count.
    const uint64_t homeTotal = uint64_t(volume.f_frsize) * volume.f_blocks;
    // First pass: Documents is missing but home exists, so storage comes from home's volume.
    // Second pass: home is missing too, so nothing is recorded and the record stays empty.
    for (const bool homeExists : {true, false}) {
        SCOPED_TRACE(homeExists ? "no Documents folder" : "no Documents folder and no home");
        setenv("XDG_DOCUMENTS_DIR", (realHome + "/no/such/folder").c_str(), 1);
        if (!homeExists) setenv("HOME", (realHome + "/no/such/home").c_str(), 1);
        ASSERT_TRUE(initialize());
        CRKFile file;
        const std::string path = root_ + "/exception.crkrecord";
        ASSERT_TRUE(CRKFileInitWithPath(&file, path.c_str(), false));
        EXPECT_EQ(CRKHostRecordStorage(&file), homeExists);
        CRKFileClose(&file);
        if (homeExists) {
            const auto sections = CRKFileReadSections(path.c_str(), false);
            ASSERT_TRUE(sections && sections->size() == 1);
            const Value& storage = (*sections)[0]["storage"];
            ASSERT_TRUE(storage["total"].number() && storage["free"].number());
            EXPECT_EQ(storage["total"].number()->unsignedLongLongValue(), homeTotal);
            EXPECT_LE(storage["free"].number()->unsignedLongLongValue(), homeTotal);
        } else {
            EXPECT_EQ(contents(path), "");
        }
        // Each pass resets the context, removes the record, and restores HOME, so the next pass
        // starts the same way.
        CRKContextResetForTesting();
        unlink(path.c_str());
        setenv("HOME", realHome.c_str(), 1);
    }
}

TEST_F(CRKContextTest, DiagnosticLogFormatsWithoutAFormattingLibrary) {
    // Nothing is written before the context exists.
    CRKSDKLog(CRKSDKLogLevelError, "ERROR [%s:%d] early\n", "f", 1);
    ASSERT_TRUE(initialize());
    CRKWritableContext* writable = CRKSharedContext().writable;
    // Closing the descriptor and removing the file lets the test see whether a later log line
    // opens a new file.
    if (writable->logDescriptor >= 0) close(writable->logDescriptor);
    writable->logDescriptor = -1;
    unlink((root_ + "/sdk.log").c_str());

    writable->logLevel = CRKSDKLogLevelWarn;
    CRKSDKLOG_DEBUG("hidden\n");
    CRKSDKLOG_INFO("hidden\n");
    // Lines below the level do not even create the file, so the file is only opened by a line that
    // is actually written.
    EXPECT_FALSE(exists(root_ + "/sdk.log"));  // below the level: not even opened

    // Through a pointer the compiler cannot see through, so that it does not check the call against
    // printf's conversions: the logger must survive conversions it does not know, a null text and a
    // trailing "%".
    void (*volatile uncheckedLog)(int32_t, const char*, ...) = CRKSDKLog;
    // Known conversions are expanded, with a null text printed as "(null)", %x in lowercase hex,
    // and %p with "0x". Unknown conversions such as %zu, %lx and %q, and the "%%", are copied
    // literally, as the expected text below shows.
    uncheckedLog(CRKSDKLogLevelWarn, "WARN  [%s:%d] %s %s %u %x %d %p %zu %lx %q%%\n", "function", 12, "text",
                 static_cast<const char*>(nullptr), 4000000000u, 0xbeefu, -7, reinterpret_cast<void*>(0x1f),
                 size_t(9), long(10));
    CRKSDKLOG_ERROR("end\n");
    uncheckedLog(CRKSDKLogLevelError, "trailing %");
    const std::string log = contents(root_ + "/sdk.log");
    EXPECT_EQ(log.substr(0, log.find("ERROR")),
              "WARN  [function:12] text (null) 4000000000 beef -7 0x1f %zu %lx %q%%\n");
    // The macro fills in the enclosing function's name, and gtest's test body function is
    // TestBody.
    EXPECT_EQ(log.substr(log.find("ERROR")).substr(0, 16), "ERROR [TestBody:");
    // A "%" at the very end of the format is copied as is.
    EXPECT_TRUE(log.ends_with("] end\ntrailing %")) << log;
    struct stat info {};
    ASSERT_EQ(stat((root_ + "/sdk.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // the user's alone, whatever the process's mask
}

TEST_F(CRKContextTest, AllocatorRegionsGuardsAndFallbacks) {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    // A one-page writable request grows to two pages, and a 100-byte read-only request plus the
    // allocator's own record fits in one page. Each region is followed by a guard page and another
    // sits at the base, so the mapping spans 1+2+1+1+1 = 6 pages, which the test unmaps at the
    // end.
    CRKAllocator* allocator = CRKAllocatorCreate(page, 100);
    ASSERT_TRUE(allocator);
    // A size that is already whole pages still gains one; the read-only request grows by the record.
    EXPECT_EQ(allocator->writable.size, 2 * page);
    EXPECT_EQ(allocator->readOnly.size, page);
    // The allocator's record sits at the start of the read-only region, and read-only allocations
    // come after it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(allocator), allocator->readOnly.start);
    EXPECT_EQ(allocator->writable.start, allocator->base + page);
    EXPECT_EQ(allocator->readOnly.start, allocator->writable.start + 2 * page + page);
    // The guard pages cannot be read.
    char probe;
    EXPECT_FALSE(CRKReadMemory(allocator->base, &probe, 1));
    EXPECT_FALSE(CRKReadMemory(allocator->writable.start + allocator->writable.size, &probe, 1));
    EXPECT_FALSE(CRKReadMemory(allocator->readOnly.start + allocator->readOnly.size, &probe, 1));
    EXPECT_TRUE(CRKReadMemory(allocator->writable.start, &probe, 1));

    void* first = CRKAllocatorSafeAllocate(allocator, 10, CRKAllocationTypeWritable);
    void* second = CRKAllocatorSafeAllocate(allocator, 10, CRKAllocationTypeWritable);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first), allocator->writable.start);
    // Writable allocations are taken back to back: the second 10-byte block starts 10 bytes after
    // the first.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second), allocator->writable.start + 10);  // no alignment added
    void* readOnly = CRKAllocatorSafeAllocate(allocator, 8, CRKAllocationTypeReadOnly);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(readOnly), allocator->readOnly.start + sizeof(CRKAllocator));
    // An unknown allocation type yields null.
    EXPECT_EQ(CRKAllocatorSafeAllocate(allocator, 8, 2), nullptr);

    // Too large for what is left: from the heap.
    void* large = CRKAllocatorSafeAllocate(allocator, 3 * page, CRKAllocationTypeWritable);
    ASSERT_TRUE(large);
    EXPECT_TRUE(reinterpret_cast<uintptr_t>(large) < allocator->base ||
                reinterpret_cast<uintptr_t>(large) > allocator->readOnly.start + allocator->readOnly.size);
    free(large);

    // Protecting twice still succeeds. After protection, writable requests no longer come from the
    // region: the next one does not land at offset 20.
    EXPECT_TRUE(CRKAllocatorProtect(allocator));
    EXPECT_TRUE(allocator->isProtected);
    EXPECT_TRUE(CRKAllocatorProtect(allocator));
    void* late = CRKAllocatorSafeAllocate(allocator, 8, CRKAllocationTypeWritable);
    EXPECT_NE(reinterpret_cast<uintptr_t>(late), allocator->writable.start + 20);
    free(late);
    EXPECT_FALSE(CRKAllocatorProtect(nullptr));

    // An empty writable request gets no writable pages, leaving 1+0+1+1+1 = 4 pages mapped.
    CRKAllocator* noWritable = CRKAllocatorCreate(0, 0);
    ASSERT_TRUE(noWritable);
    EXPECT_EQ(noWritable->writable.size, 0u);
    EXPECT_EQ(noWritable->readOnly.size, page);
    // Memory from the heap is zeroed as the region's is, even where the heap hands back a block it had
    // before: callers rely on it (the crash stacks are not cleared again).
    const auto allZeros = [](const void* memory, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(memory);
        return std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == 0; });
    };
    EXPECT_TRUE(allZeros(first, 20));
    EXPECT_TRUE(allZeros(readOnly, 8));
    // Dirtying and freeing a heap block makes it likely the fallback below is handed that same
    // block, so the zero check has something to catch.
    void* used = malloc(96);
    ASSERT_TRUE(used);
    memset(used, 0xA5, 96);
    free(used);
    void* fallback = CRKAllocatorSafeAllocate(noWritable, 96, CRKAllocationTypeWritable);
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(allZeros(fallback, 96));
    free(fallback);
    // A null allocator falls straight back to the heap, and the block is freed through
    // CRKAllocatorFree with the same null allocator.
    void* heap = CRKAllocatorSafeAllocate(nullptr, 4, CRKAllocationTypeReadOnly);
    ASSERT_TRUE(heap);
    EXPECT_TRUE(allZeros(heap, 4));
    CRKAllocatorFree(nullptr, heap);
    munmap(reinterpret_cast<void*>(allocator->base), 6 * page);
    munmap(reinterpret_cast<void*>(noWritable->base), 4 * page);
}

TEST_F(CRKContextTest, HostVersionNumbers) {
    // 10.6 through 10.9 map to major*100 + minor*10 (10.9.5 gives 1090). From 10.10 the scheme
    // becomes major*10000 + minor*100 (10.14.6 gives 101400). The cases below 10.6 and from 10.17
    // on yield 0.
    const std::pair<const char*, uint32_t> cases[] = {
        {"10.5.8", 0},       {"10.6.0", 1060},  {"10.9.5", 1090}, {"10.10", 101000},
        {"10.14.6", 101400}, {"10.16", 101600}, {"10.17", 0},     {"11.0", 0}};
    for (const auto& [version, number] : cases) {
        platform::SystemVersion::setOverride(std::string(version));
        EXPECT_EQ(CRKHostOSVersionNumber(), number) << version;
    }
    EXPECT_EQ(CRKHostGetPageSize(), uint64_t(sysconf(_SC_PAGESIZE)));
}

TEST_F(CRKContextTest, OperationAddedAfterItsDelay) {
    auto queue = OperationQueue::create("test");
    std::atomic<int> ran{0};
    // The fixture's simulated clock: at 1.9 seconds the operation has not been added, and reaching
    // 2.0 adds it and it runs once.
    CRKAddOperationAfter(2.0, queue, [&] { ran++; });
    advance(1.9);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 0);
    advance(0.1);
    runUntilIdle();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(CRKContextTest, Utilities) {
    char hex[7];
    // Three bytes become six lowercase hex digits plus a terminator, which fills the seven-byte
    // buffer.
    CRKHexEncodeBytes("\x00\xab\xff", 3, hex);
    EXPECT_STREQ(hex, "00abff");
    EXPECT_EQ(CRKHexDecodeDigit('f'), 15);
    EXPECT_EQ(CRKHexDecodeDigit('F'), 15);
    EXPECT_EQ(CRKHexDecodeDigit('9'), 9);
    // A character that is not a hex digit decodes to 255.
    EXPECT_EQ(CRKHexDecodeDigit('g'), 255);
    EXPECT_EQ(CRKHashBytes("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CRKHashNSData(platform::Data::fromString("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CRKNSDataToHexString(platform::Data("\x01\xfe", 2)), "01fe");

    const std::string uuid = CRKGenerateUUID();
    EXPECT_EQ(uuid.size(), 36u);
    // A random UUID carries the version digit 4 at this position.
    EXPECT_EQ(uuid[14], '4');
    // Normalising drops the dashes and lowercases the letters.
    EXPECT_EQ(CRKNormalizeUUID("AB-CD-ef"), "abcdef");
    const std::string normalized = CRKGenerateNormalizedUUID();
    EXPECT_EQ(normalized.size(), 32u);
    EXPECT_EQ(normalized.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(CRKGenerateNormalizedUUID(), normalized);

    // A missing file, or a missing folder on its path, counts as success.
    EXPECT_TRUE(CRKUnlinkIfExists((home() + "/missing").c_str()));
    EXPECT_TRUE(CRKUnlinkIfExists((home() + "/no/such/dir/x").c_str()));
    const std::string file = home() + "/plain";
    ASSERT_TRUE(platform::Files::writeAtomically(file, platform::Data::fromString("x")));
    // A path that runs through a regular file cannot be resolved, and that counts as failure.
    EXPECT_FALSE(CRKUnlinkIfExists((file + "/x").c_str()));
    EXPECT_TRUE(CRKUnlinkIfExists(file.c_str()));
    EXPECT_FALSE(platform::Files::read(file).has_value());

    const char text[] = "readable";
    char copy[9] = {};
    // The copy includes the terminator, hence nine bytes.
    EXPECT_TRUE(CRKReadMemory(reinterpret_cast<uintptr_t>(text), copy, sizeof copy));
    EXPECT_STREQ(copy, "readable");
    // Address 16 and an inaccessible page both fail without faulting.
    EXPECT_FALSE(CRKReadMemory(16, copy, 1));
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_FALSE(CRKReadMemory(reinterpret_cast<uintptr_t>(page), copy, 1));
    const char* found = nullptr;
    // On success the found pointer is the original address, not a copy. With a four-byte limit the
    // eight-character text does not fit, so the read fails.
    EXPECT_TRUE(CRKReadString(reinterpret_cast<uintptr_t>(text), &found, 64));
    EXPECT_EQ(found, text);
    EXPECT_FALSE(CRKReadString(reinterpret_cast<uintptr_t>(text), &found, 4));
    EXPECT_FALSE(CRKReadString(reinterpret_cast<uintptr_t>(page), &found, 4));
    munmap(page, 4096);

    bool called = false;
    // An address inside a known function resolves to both a symbol and an image. An unmapped
    // address gives null for both.
    CRKDladdrWithBlock(reinterpret_cast<uintptr_t>(&CRKGenerateUUID),
                       [&](const char* symbol, const char* image) {
                           called = true;
                           EXPECT_TRUE(symbol && image);
                       });
    EXPECT_TRUE(called);
    CRKDladdrWithBlock(16, [&](const char* symbol, const char* image) {
        EXPECT_EQ(symbol, nullptr);
        EXPECT_EQ(image, nullptr);
    });
}

}  // namespace
