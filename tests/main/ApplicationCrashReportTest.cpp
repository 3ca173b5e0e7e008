// The application as it ships, launched as a program: it crashes on request through the crash kit's test
// crash, and the next launch sends the report to the kit's service (a loopback TLS server whose root
// the test's bundle pins); the analytics kit, started by the crash kit, uploads its events there too.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/storage/Files.h"
#include "platform/storage/PropertyList.h"
#include "reporting/crash/store/CRKFileReader.h"
#include "tests/reporting/crash/upload/UploadTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRoots.h"

extern char** environ;

namespace {

using testsupport::LoopbackServer;

constexpr const char* kBundleIdentifier = "com.kestrune.Kestrune";
constexpr double kLaunchLimitSeconds = 120;  // a busy machine under the sanitizers is slow

// The long-record tests' crashed thread. Under the thread sanitizer it is a tenth of the size: there three
// quarters of a test's time went on the frames (the launch naming them and writing and sending their
// 16 MB of names, the test reading those back), and at 100,000 frames each test took two minutes on a
// busy machine. That build is there for the threads the start-up work crosses (the stop, the urgent
// send), which 10,000 frames cross the same way: still far more than any real thread, and the program's
// own symbol table, read at the first frame, keeps the work going for seconds there, long enough for the
// signal to land in it. The address sanitizer's build and the optimised one keep the full size, where a
// cost per frame that grows again shows.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kLongRecordFrames = 10000;
#else
constexpr size_t kLongRecordFrames = 100000;
#endif
// All the waits of one long-record test share this budget, counted from the test's start, so that a step
// that overruns fails with its own message well before ctest stops the test as a bare "Timeout" (300 s,
// CMakeLists.txt); limits of each step's own added up past that. What is left after it covers reading the
// report back, 10 s alone under the address sanitizer. A whole test takes 15-25 s alone in the sanitizers'
// builds, 35-65 s beside busy loops.
constexpr double kLongRecordBudgetSeconds = 180;
// The two quit tests run three launches each, two of which name the frames of a crash report from the
// program's own symbol table; under the thread sanitizer that reading alone costs seconds of processor
// time, and at a load of 60 a launch took two minutes to reach its held send. Their waits share this
// budget, so that the test fails with its own message before ctest's 300 s.
constexpr double kQuitTestBudgetSeconds = 270;

// The time left of a test's budget, for each wait in turn.
class WaitBudget {
public:
    explicit WaitBudget(double seconds) : seconds_(seconds), start_(std::chrono::steady_clock::now()) {}
    double left() const { return std::max(0.0, seconds_ - spent()); }
    double spent() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    // For a failure's message: how much of the budget had gone.
    std::string said() const {
        return " (" + std::to_string(static_cast<int>(spent())) + " s of the test's " +
               std::to_string(static_cast<int>(seconds_)) + " s for its waits gone)\n";
    }

private:
    double seconds_;
    std::chrono::steady_clock::time_point start_;
};

std::string reportsPath() {
    return std::string("/sdk-api/v1/platforms/mac/apps/") + kBundleIdentifier + "/reports";
}
std::string settingsPath() {
    return std::string("/spi/v2/platforms/mac/apps/") + kBundleIdentifier + "/settings";
}
constexpr const char* kEventsPath = "/spi/v2/events";

LoopbackServer::Answer json(const std::string& body) {
    return {200, {{"Content-Type", "application/json"}}, body, 0};
}

// Waits until `done` answers true, asking again at each of the kernel's `events` on the files or folders,
// for `seconds` at most; answers what `done` last said.
bool waitOnFileEvents(const std::vector<std::string>& paths, uint32_t events, double seconds,
                      const std::function<bool()>& done) {
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return done();
    for (const auto& path : paths) inotify_add_watch(fd, path.c_str(), events);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool finished = done();
    while (!finished) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left)) > 0) {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        }
        finished = done();
    }
    ::close(fd);
    return finished;
}

bool waitOnFileEvents(const std::string& path, uint32_t events, double seconds,
                      const std::function<bool()>& done) {
    return waitOnFileEvents(std::vector<std::string>{path}, events, seconds, done);
}

// A launched application: its output goes to a file; it is waited for without polling.
class Launch {
public:
    Launch(const std::string& logPath, const std::vector<std::string>& environment,
           const std::vector<std::string>& arguments = {})
        : logPath_(logPath) {
        // The variables given take the place of this process's of the same name (SSL_CERT_FILE may be set
        // for the whole machine), which the program would otherwise find first.
        const auto given = [&](const std::string& variable) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            return std::any_of(environment.begin(), environment.end(),
                               [&](const std::string& extra) { return extra.rfind(name, 0) == 0; });
        };
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e)
            if (!given(*e)) variables.emplace_back(*e);
        for (const auto& extra : environment) variables.push_back(extra);
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = {KESTRUNE_PROGRAM_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Launch() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitForExit(kLaunchLimitSeconds);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The wait status once the program has ended within the limit.
    std::optional<int> waitForExit(double seconds) {
        if (status_ || pid_ <= 0) return status_;
        const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (descriptor >= 0) {
            pollfd exited{descriptor, POLLIN, 0};
            poll(&exited, 1, static_cast<int>(seconds * 1000));
            close(descriptor);
        }
        int status = 0;
        rusage used{};
        if (wait4(pid_, &status, descriptor >= 0 ? WNOHANG : 0, &used) == pid_) {
            status_ = status;
            processorSeconds_ = secondsOf(used.ru_utime) + secondsOf(used.ru_stime);
        }
        return status_;
    }
    // The processor time all the program's threads have spent so far (those ended too), while it runs;
    // once it has ended and been waited for, the whole.
    std::optional<double> processorSeconds() const {
        if (status_) return processorSeconds_;
        clockid_t clock;
        timespec spent{};
        if (pid_ <= 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &spent) != 0)
            return std::nullopt;
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
    }
    // Quits as the desktop would ask it to.
    std::optional<int> quit(double seconds = kLaunchLimitSeconds) {
        if (pid_ > 0 && !status_) kill(pid_, SIGTERM);
        return waitForExit(seconds);
    }
    std::string output() const { return uploadtest::readFile(logPath_); }
    // Waits (bounded) until the output holds the words.
    bool waitForOutput(const std::string& words, double seconds) const {
        return waitOnFileEvents(logPath_, IN_MODIFY, seconds,
                                [&] { return output().find(words) != std::string::npos; });
    }

private:
    static double secondsOf(const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    }

    std::string logPath_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    double processorSeconds_ = 0;
};

// What a quit may cost once the signal comes, judged so that it holds under both sanitizers on a machine
// at a load of 60: the processor time the launch spends from the signal to its end, all its threads
// together, which a busy machine does not stretch as it stretches the time the quit takes. The optimised
// build spends some 0.03 s (the start-up benchmark measures it), either sanitizer's build 0.1 to 0.2 s
// alone; the rest of a start-up run after the signal, or a long record read and named to its end first,
// cost a second and more. The quit's own time is the benchmark's to measure.
constexpr double kQuitProcessorSeconds = 1.0;
// The time a quit takes is judged only against the server's hold, the test's whole budget: a quit that
// waited for a held answer would take that long. Any shorter wait a loaded machine could explain; a quit held
// by its work says so in its log ("work still running"), and one held by the urgent send lacks that send's
// line.
constexpr double kQuitWaitedForTheServerSeconds = 120;

// Held for as long as the test may wait: on a busy machine under the thread sanitizer the launch held on
// its events upload packaged its crash report more than a minute later, and a hold of the server's usual
// minute had by then answered the events, so that the two uploads were never out at once.
LoopbackServer::Answer heldJSON() {
    return {.status = 200,
            .headers = {{"Content-Type", "application/json"}},
            .body = "{}",
            .held = true,
            .holdLimitSeconds = kQuitTestBudgetSeconds};
}

// What a launch spent once SIGTERM came: the time until it ended, and the processor time meanwhile.
struct QuitCost {
    double seconds = 0;
    double processorSeconds = 0;
};

// Sends SIGTERM and answers what the quit cost, once the launch has ended by that signal.
std::optional<QuitCost> quitAndMeasure(Launch& launch, double seconds = kLaunchLimitSeconds) {
    const auto spentBefore = launch.processorSeconds();
    const auto signalled = std::chrono::steady_clock::now();
    kill(launch.pid(), SIGTERM);
    const auto status = launch.waitForExit(seconds);
    if (!spentBefore || !status || !WIFSIGNALED(*status) || WTERMSIG(*status) != SIGTERM) return std::nullopt;
    return QuitCost{std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count(),
                    *launch.processorSeconds() - *spentBefore};
}

// The judgement every quit test makes of the quit's cost and of what its log says.
void expectAPromptQuit(const QuitCost& cost, const std::string& output) {
    EXPECT_LT(cost.processorSeconds, kQuitProcessorSeconds) << output;
    EXPECT_LT(cost.seconds, kQuitWaitedForTheServerSeconds) << output;
    EXPECT_EQ(output.find("Quit: work still running"), std::string::npos) << output;
    ::testing::Test::RecordProperty("processor_seconds_from_SIGTERM_to_exit",
                                    std::to_string(cost.processorSeconds));
    ::testing::Test::RecordProperty("seconds_from_SIGTERM_to_exit", std::to_string(cost.seconds));
}

// A start-up crash in a deep recursion (or a frame-pointer walk that ran round the heap) leaves a record
// whose crashed thread holds hundreds of thousands of frames. Made here from a real start-up crash's
// record: its crashed thread's own addresses, repeated until the thread holds `frames` frames. Answers
// the record's new bytes and how many addresses the thread had; the file is rewritten in place.
std::pair<std::string, size_t> lengthenCrashedThread(const std::string& record, size_t frames) {
    std::istringstream lines(uploadtest::readFile(record));
    std::string rewritten;
    size_t own = 0;
    for (std::string line; std::getline(lines, line);) {
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (!parsed.is_discarded() && parsed.contains("threads") && parsed["threads"].is_array()) {
            for (auto& thread : parsed["threads"]) {
                if (!thread.value("crashed", false) || !thread.contains("stacktrace")) continue;
                const auto stack = thread["stacktrace"];
                own = stack.size();
                if (own == 0) break;
                nlohmann::json longer = nlohmann::json::array();
                for (size_t i = 0; i < frames; i++) longer.push_back(stack[i % own]);
                thread["stacktrace"] = std::move(longer);
            }
            line = parsed.dump();
        }
        rewritten += line + "\n";
    }
    uploadtest::writeFile(record, rewritten);
    return {rewritten, own};
}

// A record made so: its report's folder, its bytes, and how many addresses its crashed thread had.
struct LongRecord {
    std::string folder;
    std::string bytes;
    size_t own = 0;
};

std::multiset<std::string> sessionsHeading(const std::vector<LoopbackServer::Request>& uploads,
                                           const std::string& kind);
std::multiset<std::string> crashedSessions(const std::vector<LoopbackServer::Request>& uploads) {
    return sessionsHeading(uploads, "app_crashed");
}

class ApplicationCrashReportTest : public testsupport::KestruneTest {
protected:
    void SetUp() override {
        KestruneTest::SetUp();
        auto made = LoopbackServer::makeRootAuthority("Kestrune Kit Test Root");
        ASSERT_TRUE(made);
        root = *made;
        auto identity = LoopbackServer::makeIdentitySignedBy(root, home() + "/tls");
        ASSERT_TRUE(identity);
        ASSERT_TRUE(server.startTLS(*identity));
        server.setDefaultAnswer(json("{}"));
        makeBundle(root.certificateDER);
    }
    void TearDown() override {
        server.stop();
        KestruneTest::TearDown();
    }

    // The application's own bundle, pointed at the loopback service, with the test's root as the one
    // pinned root the kit finds.
    void makeBundle(const platform::Data& rootDER) {
        bundle = home() + "/Kestrune.app";
        auto info = platform::Files::read(std::string(KESTRUNE_SOURCE_RESOURCES) + "/Info.plist");
        ASSERT_TRUE(info);
        auto plist = platform::PropertyList::valueFromData(*info);
        ASSERT_TRUE(plist && plist->dictionary());
        auto dictionary = *plist->dictionary();
        dictionary["CrashKit"] = platform::Value::Dictionary{{"ReportsEndpoint", server.baseURL()},
                                                             {"SettingsEndpoint", server.baseURL()}};
        auto bytes = platform::PropertyList::dataFromValue(platform::Value(dictionary),
                                                           platform::PropertyList::Format::XML);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(platform::Files::writeAtomically(bundle + "/Info.plist", *bytes));
        ASSERT_TRUE(platform::Files::writeAtomically(
            bundle + "/certificates/DigiCert_High_Assurance_EV_Root_CA.der", rootDER));
        ASSERT_EQ(symlink((std::string(KESTRUNE_SOURCE_RESOURCES) + "/sounds").c_str(),
                          (bundle + "/sounds").c_str()),
                  0);
    }
    // Settings as the service sends them: collection as asked, events flushed at once to the server.
    std::string settings(bool collectReports) const {
        return std::string(R"({"app":{"status":"activated"},"features":{"collect_reports":)") +
               (collectReports ? "true" : "false") + R"(,"collect_analytics":true},"analytics":{"url":")" +
               server.url(kEventsPath) +
               R"(","max_byte_size_per_file":1,"flush_interval_secs":1,"sampling_rate":1}})";
    }
    std::unique_ptr<Launch> launch(const std::string& name, const std::vector<std::string>& extra = {},
                                   const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> environment = {"KESTRUNE_BUNDLE_PATH=" + bundle,
                                                // the crashes are the kit's to catch; a quit may leave
                                                // what the application never frees
                                                "ASAN_OPTIONS=detect_leaks=0:handle_sigill=0"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        auto made = std::make_unique<Launch>(home() + "/" + name + ".log", environment, arguments);
        EXPECT_TRUE(made->started());
        return made;
    }
    // Waits until the server has heard a request on the path, and answers those requests: a hang bound,
    // ended as soon as the requests have come.
    std::vector<LoopbackServer::Request> waitForRequestsTo(const std::string& path, size_t count,
                                                           double seconds = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            std::vector<LoopbackServer::Request> found;
            for (const auto& request : server.requests())
                if (request.path == path) found.push_back(request);
            if (found.size() >= count || std::chrono::steady_clock::now() > deadline) return found;
            server.waitForRequests(server.requestCount() + 1, 1.0);
        }
    }
    // Waits (bounded) until the folder holds nothing: the launch removes a sent package only once the
    // server's answer has come back, a moment after the server saw the request.
    static bool waitUntilEmpty(const std::string& folder, double seconds) {
        return waitOnFileEvents(folder, IN_DELETE | IN_MOVED_FROM | IN_CREATE | IN_MOVED_TO, seconds,
                                [&] { return platform::Files::listDirectory(folder).empty(); });
    }
    std::string reportStore() const {
        return home() + "/.cache/com.reportkit.data/" + kBundleIdentifier + "/v3";
    }
    std::string eventsFolder() const {
        return home() + "/.cache/com.reportkit.data/" + kBundleIdentifier + "/analytics/v2/events";
    }
    // Waits, within the budget, until the launch has shown its window, told the analytics kit of every
    // crash it was owed, and sent every event on disk (its events folder keeps no log, compressed log or
    // package): whatever the server has heard by then is all it will hear of them. A launch with nothing
    // left to send ends the wait at once, whether or not what the test looks for came.
    bool waitUntilEverythingIsSent(const Launch& launch, const WaitBudget& budget) {
        if (!launch.waitForOutput("Outcome: the settings window is shown", budget.left())) return false;
        const std::string owed = reportStore() + "/crash-events/owed";
        platform::Files::createDirectories(owed, 0700);
        const auto done = [&] {
            if (!platform::Files::listDirectory(owed).empty()) return false;
            for (const auto& name : platform::Files::listDirectory(eventsFolder()))
                if (name[0] != '.' &&
                    (name.ends_with(".log") || name.ends_with(".gz") || name.ends_with(".multipartmime")))
                    return false;
            return true;
        };
        return waitOnFileEvents({owed, eventsFolder()},
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE,
                                budget.left(), done);
    }
    // A later launch against a prompt server, run until it has sent everything and quit: the sessions
    // heading each app_crashed event the server heard from the test's first launch on, and what to say
    // with a verdict on them (the budget spent, the launch's output).
    struct CrashesTold {
        std::multiset<std::string> sessions;
        std::string said;
    };
    CrashesTold crashesToldByALaterLaunch(const WaitBudget& budget, const std::string& name = "later") {
        server.enqueue(settingsPath(), json(settings(true)));
        auto later = launch(name);
        const bool allSent = waitUntilEverythingIsSent(*later, budget);
        later->quit(budget.left());
        EXPECT_TRUE(allSent) << "events left unsent" << budget.said() << later->output();
        return {crashedSessions(waitForRequestsTo(kEventsPath, 0, 0)), budget.said() + later->output()};
    }
    // The name of the one report folder in active that `before` did not hold: the session of the launch
    // that made it.
    std::string newReportIn(const std::vector<std::string>& before) const {
        std::string made;
        for (const auto& name : platform::Files::listDirectory(reportStore() + "/active"))
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                EXPECT_TRUE(made.empty()) << "two new reports: " << made << ", " << name;
                made = name;
            }
        return made;
    }
    // A launch that crashes during its start-up: the session of the report it left in active, or none
    // (with a failure) when it did not die by a signal or left no one new report.
    std::string crashAtStartUp(const WaitBudget& budget, const std::string& name = "early") {
        const auto before = platform::Files::listDirectory(reportStore() + "/active");
        server.enqueue(settingsPath(), json(settings(true)));
        auto early = launch(name, {"KESTRUNE_TEST_CRASH=early"});
        const auto status = early->waitForExit(std::min(kLaunchLimitSeconds, budget.left()));
        if (!status || !WIFSIGNALED(*status)) {
            ADD_FAILURE() << "the launch did not crash" << budget.said() << early->output();
            return "";
        }
        const std::string session = newReportIn(before);
        EXPECT_FALSE(session.empty()) << early->output();
        return session;
    }
    // A launch that crashes during its start-up, its record's crashed thread then given `frames` frames.
    void crashAtStartUpWithFrames(size_t frames, const WaitBudget& budget, LongRecord& made) {
        const std::string crashed = crashAtStartUp(budget);
        ASSERT_FALSE(crashed.empty());
        made.folder = reportStore() + "/active/" + crashed;
        std::tie(made.bytes, made.own) = lengthenCrashedThread(made.folder + "/signal.crkrecord", frames);
        ASSERT_GE(made.own, 3u) << made.bytes.substr(0, 2000);
    }

    LoopbackServer server;
    LoopbackServer::Authority root;  // the service's root, the one the kit pins
    std::string bundle;
};

// The names of the crashed thread's frames, innermost first ("(null)" for a frame without one), as the
// report's symbolicated signal record gives them; the two records are read back from `folder`.
std::vector<std::string> crashedThreadNames(const uploadtest::ReceivedReport& report,
                                            const std::string& folder) {
    const auto sectionsOf = [&](const std::string& name) -> std::optional<platform::Value::Array> {
        const auto found = report.files.find(name);
        if (found == report.files.end()) return std::nullopt;
        const std::string path = folder + "/" + name;
        if (!platform::Files::writeAtomically(path, platform::Data::fromString(found->second)))
            return std::nullopt;
        return reporting::CRKFileReadSections(path.c_str(), false);
    };
    const auto record = sectionsOf("signal.crkrecord");
    const auto symbolicated = sectionsOf("signal.crkrecord.symbolicated");
    if (!record || !symbolicated || symbolicated->empty()) return {};
    const platform::Value::Array* threads = nullptr;
    for (const auto& section : *record)
        if ((threads = section["threads"].array())) break;
    const platform::Value::Array* named = (*symbolicated)[0]["threads"].array();
    if (!threads || !named || named->size() != threads->size()) return {};
    std::vector<std::string> names;
    for (size_t i = 0; i < threads->size(); i++) {
        const platform::Value* crashed = &(*threads)[i]["crashed"];
        if (!crashed->number() || !crashed->number()->boolValue() || !(*named)[i].array()) continue;
        for (const auto& frame : *(*named)[i].array())
            names.push_back(frame["symbol"].string() ? *frame["symbol"].string() : "(null)");
    }
    return names;
}

// The analytics kit's event lines an upload carried: the gzipped logs of its multipart body, unpacked.
std::string eventTextOf(const LoopbackServer::Request& request) {
    const std::string type = request.header("Content-Type").value_or("");
    const auto boundary = type.find("boundary=");
    if (boundary == std::string::npos) return "";
    std::string text;
    if (const auto parts = uploadtest::parseMultipart(request.body, type.substr(boundary + 9)))
        for (const auto& part : *parts)
            if (part.fileName && part.fileName->ends_with(".gz"))
                text += uploadtest::gunzip(part.content).value_or("");
    return text;
}

// The session heading each event of the kind ("app_crashed") the uploads carried, one entry per event: the
// metadata line that begins the event's log.
std::multiset<std::string> sessionsHeading(const std::vector<LoopbackServer::Request>& uploads,
                                           const std::string& kind) {
    std::multiset<std::string> sessions;
    for (const auto& upload : uploads) {
        const std::string type = upload.header("Content-Type").value_or("");
        const auto boundary = type.find("boundary=");
        if (boundary == std::string::npos) continue;
        const auto parts = uploadtest::parseMultipart(upload.body, type.substr(boundary + 9));
        if (!parts) continue;
        for (const auto& part : *parts) {
            if (!part.fileName || !part.fileName->ends_with(".gz")) continue;
            std::istringstream lines(uploadtest::gunzip(part.content).value_or(""));
            std::string session = "(no metadata line)";
            for (std::string line; std::getline(lines, line);) {
                // milliseconds, name, length, JSON
                const size_t first = line.find('\t'), second = line.find('\t', first + 1),
                             third = line.find('\t', second + 1);
                if (third == std::string::npos) continue;
                const std::string name = line.substr(first + 1, second - first - 1);
                if (name == "metadata") {
                    const auto json = nlohmann::json::parse(line.substr(third + 1), nullptr, false);
                    session = json.is_object() ? json.value("session_id", "(none)") : "(unreadable)";
                } else if (name == kind) {
                    sessions.insert(session);
                }
            }
        }
    }
    return sessions;
}

// How many events of the kind ("app_crashed") the uploads carried, all together.
size_t eventsNamed(const std::vector<LoopbackServer::Request>& uploads, const std::string& kind) {
    size_t count = 0;
    const std::string field = "\t" + kind + "\t";
    for (const auto& upload : uploads) {
        const std::string text = eventTextOf(upload);
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1)) ++count;
    }
    return count;
}

TEST_F(ApplicationCrashReportTest, ACrashOnRequestIsSentByTheNextLaunchAndTheAnalyticsKitUploadsItsEvents) {
    server.enqueue(settingsPath(), json(settings(true)));
    server.enqueue(settingsPath(), json(settings(true)));
    {
        auto crashing = launch("crashing", {"KESTRUNE_TEST_CRASH=1"});
        const auto status = crashing->waitForExit(kLaunchLimitSeconds);
        ASSERT_TRUE(status) << crashing->output();
        ASSERT_TRUE(WIFSIGNALED(*status)) << crashing->output();
        EXPECT_EQ(WTERMSIG(*status), SIGILL);
        EXPECT_NE(crashing->output().find("[CrashKit] Version 3.12.0 (136)"), std::string::npos);
    }
    EXPECT_EQ(platform::Files::listDirectory(reportStore() + "/active").size(), 1u);
    for (const auto& request : server.requests())
        EXPECT_NE(request.path, reportsPath()) << "nothing is sent by the crashing launch";

    auto next = launch("next");
    const auto reports = waitForRequestsTo(reportsPath(), 1);
    const auto events = waitForRequestsTo(kEventsPath, 1);
    const bool sentAndRemoved = waitUntilEmpty(reportStore() + "/prepared", 120);
    const auto quit = next->quit();
    ASSERT_EQ(reports.size(), 1u) << next->output();
    // Quit as the desktop asks, by SIGTERM: it quits in full, then ends by the signal.
    EXPECT_TRUE(quit && WIFSIGNALED(*quit) && WTERMSIG(*quit) == SIGTERM) << next->output();

    const auto& request = reports[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("X-CrashKit-API-Key"), "3f0c9e51a7d24b86e1f5a02c7b9d4e6f18a3c5b7");
    const auto received = uploadtest::receive(request.body, request.header("Content-Type").value_or(""));
    ASSERT_TRUE(received.wellFormed);
    ASSERT_TRUE(received.files.count("signal.crkrecord")) << next->output();
    EXPECT_NE(received.files.at("signal.crkrecord").find("\"signal\""), std::string::npos);
    // The crashed thread reads as a debugger shows it: the kit's test crash, the start-up closure that
    // asked for it, then the main run loop, the application and main, every frame between them named.
    const auto names = crashedThreadNames(received, home());
    ASSERT_GE(names.size(), 5u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "reporting::CrashKit::crash()") << ::testing::PrintToString(names);
    EXPECT_NE(names[1].find("kestrune::ReportingKitStart::startReportingKit()::{lambda()"), std::string::npos)
        << ::testing::PrintToString(names);
    size_t at = 1;
    for (const char* caller :
         {"platform::RunLoop::run()", "platform::Application::run(int, char**)", "main"}) {
        while (at < names.size() && names[at] != caller) {
            EXPECT_NE(names[at], "(null)") << "frame " << at << " before " << caller;
            at++;
        }
        EXPECT_LT(at, names.size()) << caller << " missing: " << ::testing::PrintToString(names);
    }
    // Sent and accepted: nothing of the crashed run is left to send.
    EXPECT_TRUE(sentAndRemoved);
    EXPECT_TRUE(platform::Files::listDirectory(reportStore() + "/processing").empty());

    ASSERT_FALSE(events.empty()) << next->output();
    EXPECT_EQ(events[0].method, "POST");
    // The event log travels gzipped in a multipart body.
    const std::string contentType = events[0].header("Content-Type").value_or("");
    const auto boundary = contentType.find("boundary=");
    ASSERT_NE(boundary, std::string::npos) << contentType;
    const auto parts = uploadtest::parseMultipart(events[0].body, contentType.substr(boundary + 9));
    ASSERT_TRUE(parts);
    std::string eventText;
    for (const auto& part : *parts)
        if (part.fileName && part.fileName->ends_with(".gz"))
            eventText += uploadtest::gunzip(part.content).value_or("");
    // A lifecycle event of one of the launches, whichever package went first: the first launch's install
    // (when written before it crashed), the crash the next launch found, a launch's start, or its coming to
    // the front, which flushes the log into a package of its own.
    EXPECT_TRUE(eventText.find("\tapp_installed\t") != std::string::npos ||
                eventText.find("\tapp_crashed\t") != std::string::npos ||
                eventText.find("\tapp_launched\t") != std::string::npos ||
                eventText.find("\tapp_became_active\t") != std::string::npos)
        << eventText;
    EXPECT_NE(eventText.find("\"api_key\":\"3f0c9e51a7d24b86e1f5a02c7b9d4e6f18a3c5b7\""), std::string::npos);
}

TEST_F(ApplicationCrashReportTest, ALaunchThatDiesDuringStartUpIsReportedAtOnceByTheNext) {
    server.enqueue(settingsPath(), json(settings(true)));
    {
        auto early = launch("early", {"KESTRUNE_TEST_CRASH=early"});
        const auto status = early->waitForExit(kLaunchLimitSeconds);
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << early->output();
    }
    EXPECT_TRUE(platform::Files::exists(reportStore() + "/launchmarker"));

    // The next launch dies during its start-up too: its predecessor's report can only have reached the
    // server if it was sent at once, while the start waited, without asking anyone.
    auto again = launch("again", {"KESTRUNE_TEST_CRASH=early"});
    const auto status = again->waitForExit(kLaunchLimitSeconds);
    ASSERT_TRUE(status && WIFSIGNALED(*status)) << again->output();
    const auto reports = waitForRequestsTo(reportsPath(), 1);
    ASSERT_EQ(reports.size(), 1u) << again->output();
    EXPECT_EQ(again->output().find("prompt"), std::string::npos) << again->output();
    const auto received =
        uploadtest::receive(reports[0].body, reports[0].header("Content-Type").value_or(""));
    ASSERT_TRUE(received.wellFormed);
    EXPECT_TRUE(received.files.count("signal.crkrecord"));
}

// The launch after a start-up crash sends its report before its first window. A record of 100,000 frames
// on one thread (a tenth of that under the thread sanitizer) used to hold that window for more than a
// minute (each frame looked up afresh in the program's whole symbol table); now the window shows and the
// report arrives whole, every frame named.
TEST_F(ApplicationCrashReportTest,
       AStartUpCrashWithAHundredThousandFramesOnOneThreadIsSentAndTheWindowShows) {
    const WaitBudget budget(kLongRecordBudgetSeconds);
    constexpr size_t kFrames = kLongRecordFrames;
    LongRecord made;
    ASSERT_NO_FATAL_FAILURE(crashAtStartUpWithFrames(kFrames, budget, made));
    const std::string& record = made.bytes;

    auto next = launch("next");
    ASSERT_TRUE(next->waitForOutput("Outcome: the settings window is shown", budget.left()))
        << "no window" << budget.said() << next->output();
    const auto reports = waitForRequestsTo(reportsPath(), 1, budget.left());
    const auto quit = next->quit(budget.left());
    EXPECT_TRUE(quit && WIFSIGNALED(*quit) && WTERMSIG(*quit) == SIGTERM) << budget.said() << next->output();
    // A send that outlasts the urgent road's 2 s on a busy machine goes again in the background.
    ASSERT_GE(reports.size(), 1u) << "no report" << budget.said() << next->output();
    EXPECT_LE(reports.size(), 2u);
    for (const auto& again : reports) EXPECT_EQ(again.body, reports[0].body);
    const auto received =
        uploadtest::receive(reports[0].body, reports[0].header("Content-Type").value_or(""));
    ASSERT_TRUE(received.wellFormed);
    ASSERT_TRUE(received.files.count("signal.crkrecord"));
    EXPECT_TRUE(received.files.at("signal.crkrecord") == record) << "the record arrives as it was written";
    const auto names = crashedThreadNames(received, home());
    ASSERT_EQ(names.size(), kFrames);
    EXPECT_EQ(names[0], "reporting::CrashKit::crash()");
    // Each repetition is named as the first: the same return addresses, the same functions.
    size_t differing = 0;
    for (size_t i = made.own + 1; i < names.size(); i++) differing += names[i] != names[i - made.own];
    EXPECT_EQ(differing, 0u);
    EXPECT_NE(names[1].find("kestrune::ReportingKitStart::startReportingKit()"), std::string::npos)
        << names[1];
}

// SIGTERM while that work runs (before the window, on the main thread, where the quit request waits)
// ends the launch at once, and the report is neither lost nor sent in part: a later launch sends it
// whole. It used to go unheeded until the work was done, minutes on a long record.
TEST_F(ApplicationCrashReportTest, ASignalDuringTheStartUpWorkOnALongRecordEndsTheLaunchAndALaterOneSendsIt) {
    const WaitBudget budget(kLongRecordBudgetSeconds);
    constexpr size_t kFrames = kLongRecordFrames;
    LongRecord made;
    ASSERT_NO_FATAL_FAILURE(crashAtStartUpWithFrames(kFrames, budget, made));
    const std::string& folder = made.folder;
    const std::string& record = made.bytes;
    const std::string processing = reportStore() + "/processing";

    {
        auto stopped = launch("stopped");
        // The work begins once the report is moved into processing: SIGTERM then.
        ASSERT_TRUE(waitOnFileEvents(processing, IN_MOVED_TO | IN_CREATE, budget.left(),
                                     [&] { return !platform::Files::listDirectory(processing).empty(); }))
            << "the work did not begin" << budget.said() << stopped->output();
        const auto cost = quitAndMeasure(*stopped);
        ASSERT_TRUE(cost) << "not ended by the signal" << budget.said() << stopped->output();
        const std::string output = stopped->output();
        expectAPromptQuit(*cost, output);
        EXPECT_NE(output.find("[CrashKit:Crash:Reports] Stopped:"), std::string::npos) << output;
        EXPECT_NE(output.find("the rest of the start-up does not run"), std::string::npos) << output;
        EXPECT_EQ(output.find("Outcome: the settings window is shown"), std::string::npos) << output;
    }
    for (const auto& request : server.requests())
        EXPECT_NE(request.path, reportsPath()) << "the stopped launch sent nothing";
    // Kept whole: back where it was found, or (stopped once its package was complete) as that package.
    EXPECT_TRUE(platform::Files::listDirectory(processing).empty());
    const bool asFound = platform::Files::exists(folder + "/signal.crkrecord");
    const bool asPackage = !platform::Files::listDirectory(reportStore() + "/prepared").empty();
    EXPECT_NE(asFound, asPackage);
    if (asFound) {
        EXPECT_TRUE(uploadtest::readFile(folder + "/signal.crkrecord") == record);
    }

    // The next launch finds no launch marker (the stopped one lived to its first turn): it sends the
    // report in the background, whole.
    auto later = launch("later");
    const auto reports = waitForRequestsTo(reportsPath(), 1, budget.left());
    const bool sentAndRemoved = waitUntilEmpty(reportStore() + "/prepared", budget.left());
    const auto quit = later->quit(budget.left());
    ASSERT_EQ(reports.size(), 1u) << "reports heard" << budget.said() << later->output();
    EXPECT_TRUE(quit && WIFSIGNALED(*quit) && WTERMSIG(*quit) == SIGTERM) << budget.said() << later->output();
    const auto received =
        uploadtest::receive(reports[0].body, reports[0].header("Content-Type").value_or(""));
    ASSERT_TRUE(received.wellFormed);
    ASSERT_TRUE(received.files.count("signal.crkrecord"));
    EXPECT_TRUE(received.files.at("signal.crkrecord") == record) << "the record arrives as it was written";
    const auto names = crashedThreadNames(received, home());
    ASSERT_EQ(names.size(), kFrames);
    EXPECT_EQ(names[0], "reporting::CrashKit::crash()");
    EXPECT_TRUE(sentAndRemoved) << budget.said();
    EXPECT_TRUE(platform::Files::listDirectory(processing).empty());
}

// In the kits' debug mode the report a start-up crash left is sent at once, while the next start waits,
// and its server's chain is judged by the system's roots. The roots file is a FIFO that nobody writes, and
// so is the folder's first entry under the service's root's hash: neither is ever opened (the launch used
// to wait on the FIFO for good, before its window and deaf to the signal), and the entry ends what the
// check reads of the folder, as OpenSSL's lookup ends its numbering there, so the service's root in the
// next entry is not read and the chain is refused. The launch goes on to show its window and quits on
// SIGTERM; the report, sent nowhere, stays whole, and a later launch whose roots trust the service sends
// it.
TEST_F(ApplicationCrashReportTest, ADebugLaunchWhoseRootsNeverAnswerRefusesShowsItsWindowAndQuits) {
    const WaitBudget budget(kQuitTestBudgetSeconds);
    server.enqueue(settingsPath(), json(settings(true)));
    {
        auto early = launch("early", {"KESTRUNE_TEST_CRASH=early"});
        const auto status = early->waitForExit(std::min(kLaunchLimitSeconds, budget.left()));
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << budget.said() << early->output();
    }
    const std::string roots = home() + "/roots";
    const std::string fifoEntry = roots + "/certs/" + LoopbackServer::hashedName(root);  // "<hash>.0"
    ASSERT_TRUE(platform::Files::writeAtomically(fifoEntry.substr(0, fifoEntry.size() - 1) + "1",
                                                 platform::Data::fromString(root.certificatePEM)));
    ASSERT_EQ(mkfifo(fifoEntry.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((roots + "/roots.pem").c_str(), 0600), 0);

    {
        auto debug =
            launch("debug", {"SSL_CERT_FILE=" + roots + "/roots.pem", "SSL_CERT_DIR=" + roots + "/certs"},
                   {"-NMBDebugEnabled", "YES"});
        // The report's send is over before the window shows: a launch stuck on a FIFO shows neither.
        ASSERT_TRUE(debug->waitForOutput("Outcome: the settings window is shown", budget.left()))
            << budget.said() << debug->output();
        const auto quit = debug->quit(budget.left());
        EXPECT_TRUE(quit && WIFSIGNALED(*quit) && WTERMSIG(*quit) == SIGTERM) << debug->output();
        const std::string output = debug->output();
        EXPECT_NE(output.find(roots + "/roots.pem is not a regular file; skipped"), std::string::npos)
            << output;
        EXPECT_NE(output.find(fifoEntry + " is not a regular file; skipped"), std::string::npos) << output;
        EXPECT_NE(output.find("report submission failed with error the server's certificate is not trusted"),
                  std::string::npos)
            << output;
    }
    EXPECT_TRUE(waitForRequestsTo(reportsPath(), 0, 0).empty()) << "a report sent over a refused chain";

    // Roots that hold the service's: the report goes, whole.
    ASSERT_TRUE(platform::Files::writeAtomically(home() + "/trusted.pem",
                                                 platform::Data::fromString(root.certificatePEM)));
    auto later =
        launch("later", {"SSL_CERT_FILE=" + home() + "/trusted.pem", "SSL_CERT_DIR=" + roots + "/none"},
               {"-NMBDebugEnabled", "YES"});
    const auto reports = waitForRequestsTo(reportsPath(), 1, budget.left());
    later->quit(budget.left());
    ASSERT_GE(reports.size(), 1u) << budget.said() << later->output();
    const auto received =
        uploadtest::receive(reports[0].body, reports[0].header("Content-Type").value_or(""));
    ASSERT_TRUE(received.wellFormed);
    EXPECT_TRUE(received.files.count("signal.crkrecord"));
}

TEST_F(ApplicationCrashReportTest, SettingsThatSwitchCollectionOffKeepTheReportFromBeingSent) {
    // The first launch fetches settings that turn crash reporting off; its events reach the server only
    // once those settings are saved and announced.
    server.enqueue(settingsPath(), json(settings(false)));
    {
        auto first = launch("first");
        ASSERT_FALSE(waitForRequestsTo(kEventsPath, 1).empty()) << first->output();
        first->quit();
    }
    // A crash an earlier run left behind.
    uploadtest::seedReport(reportStore() + "/active", "earlier",
                           {{"signal.crkrecord", "{\"signal\":{\"number\":11,\"time\":1700000100}}\n"}});
    const size_t heard = server.requestCount();
    auto next = launch("next");
    ASSERT_GT(waitForRequestsTo(settingsPath(), 2).size(), 1u) << next->output();
    next->quit();
    EXPECT_NE(next->output().find("[CrashKit:Crash] Reporting is disabled"), std::string::npos)
        << next->output();
    const auto requests = server.requests();
    for (size_t i = heard; i < requests.size(); ++i) EXPECT_NE(requests[i].path, reportsPath());
    EXPECT_TRUE(platform::Files::listDirectory(reportStore() + "/active").empty());
}

// In the kits' debug mode the report a start-up crash left is judged by the system's roots, here a folder
// of twenty thousand distinct roots with the service's among them: the check reads only the entries its
// chain names, so the report goes out at once, the window shows and SIGTERM ends the launch. Reading the
// folder whole when the first check came took minutes, before the window and deaf to the signal.
TEST_F(ApplicationCrashReportTest,
       ADebugLaunchWithTwentyThousandRootsInTheFolderSendsShowsItsWindowAndQuits) {
    server.enqueue(settingsPath(), json(settings(true)));
    {
        auto early = launch("early", {"KESTRUNE_TEST_CRASH=early"});
        const auto status = early->waitForExit(kLaunchLimitSeconds);
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << early->output();
    }
    const std::string roots = home() + "/many-roots";
    ASSERT_TRUE(platform::Files::writeAtomically(roots + "/roots.pem", platform::Data()));
    ASSERT_EQ(mkdir((roots + "/certs").c_str(), 0700), 0);
    const auto decoys = testsupport::TestRoots::distinct(20000, "Kestrune Decoy Root");
    ASSERT_EQ(decoys.size(), 20000u);
    for (size_t i = 0; i < decoys.size(); ++i) {
        if (i == decoys.size() / 2) {
            ASSERT_FALSE(testsupport::TestRoots::addToFolder(roots + "/certs", root.certificatePEM).empty());
        }
        ASSERT_FALSE(testsupport::TestRoots::addToFolder(roots + "/certs", decoys[i]).empty());
    }

    auto debug =
        launch("debug", {"SSL_CERT_FILE=" + roots + "/roots.pem", "SSL_CERT_DIR=" + roots + "/certs"},
               {"-NMBDebugEnabled", "YES"});
    ASSERT_TRUE(debug->waitForOutput("Outcome: the settings window is shown", kLaunchLimitSeconds))
        << debug->output();
    const auto reports = waitForRequestsTo(reportsPath(), 1);
    const auto quit = debug->quit();
    // As in the test before: sent once, or twice the same bytes when the urgent send's 2 s pass on a busy
    // machine after the server has it.
    ASSERT_GE(reports.size(), 1u) << debug->output();
    EXPECT_LE(reports.size(), 2u) << debug->output();
    for (const auto& again : reports) EXPECT_EQ(again.body, reports[0].body);
    EXPECT_TRUE(quit && WIFSIGNALED(*quit) && WTERMSIG(*quit) == SIGTERM) << debug->output();
    const auto received =
        uploadtest::receive(reports[0].body, reports[0].header("Content-Type").value_or(""));
    ASSERT_TRUE(received.wellFormed);
    EXPECT_TRUE(received.files.count("signal.crkrecord"));
}

// A quit while the launch after a start-up crash waits for its urgent send (before its first window),
// the report server holding its answer: the send ends at once, the launch ends without the rest of its
// start-up, and nothing is sent after the signal (the start-up used to go on to send the same package
// again, and the quit waited for that). The package stays whole, and a later launch sends it as it was.
// So do the analytics kit's events packages an earlier run left pending: the kit, which the start-up
// used to go on to set up after the signal, sent them into the quit, which cut every send and so had the
// kit throw them away.
TEST_F(ApplicationCrashReportTest, AQuitWhileTheUrgentSendWaitsEndsAtOnceAndALaterLaunchSendsTheReport) {
    const WaitBudget budget(kQuitTestBudgetSeconds);
    const std::string crashed = crashAtStartUp(budget);
    ASSERT_FALSE(crashed.empty());
    // Events packages of earlier runs, as the kit leaves them when their uploads did not get through.
    const std::string events =
        home() + "/.cache/com.reportkit.data/" + kBundleIdentifier + "/analytics/v2/events";
    std::map<std::string, std::string> pending;
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "3F2504E0-4F89-41D3-9A0C-0305E82C330" + std::to_string(i);
        pending[name] = "--" + name + "\r\nContent-Disposition: form-data; name=\"events\"\r\n\r\npending " +
                        std::to_string(i) + "\r\n--" + name + "--\r\n";
        ASSERT_TRUE(platform::Files::writeAtomically(events + "/" + name + ".multipartmime",
                                                     platform::Data::fromString(pending[name]), 0600));
    }
    const size_t eventsBefore = waitForRequestsTo(kEventsPath, 0, 0).size();
    server.enqueue(reportsPath(), heldJSON());
    const auto beforeHeld = platform::Files::listDirectory(reportStore() + "/active");
    auto held = launch("held");
    ASSERT_TRUE(server.waitForHeldAnswers(1, budget.left()))
        << "no held send" << budget.said() << held->output();
    const size_t sentBefore = waitForRequestsTo(reportsPath(), 1, 0).size();
    const auto cost = quitAndMeasure(*held, budget.left());
    server.releaseHeldAnswers();
    ASSERT_TRUE(cost) << "not ended by the signal" << budget.said() << held->output();
    const std::string output = held->output();
    expectAPromptQuit(*cost, output);
    EXPECT_NE(output.find("[CrashKit:Crash:Client] Stopped: the urgent send of"), std::string::npos)
        << output;
    EXPECT_NE(output.find("the rest of the start-up does not run"), std::string::npos) << output;
    const std::string heldSession = newReportIn(beforeHeld);
    EXPECT_EQ(output.find("Outcome: the settings window is shown"), std::string::npos) << output;
    const auto sent = waitForRequestsTo(reportsPath(), 1, 0);
    EXPECT_EQ(sentBefore, 1u);
    EXPECT_EQ(sent.size(), 1u) << "a send began after the signal:\n" << output;
    EXPECT_EQ(waitForRequestsTo(kEventsPath, 0, 0).size(), eventsBefore) << "events sent after the signal";
    ASSERT_FALSE(sent.empty());
    const auto prepared = platform::Files::listDirectory(reportStore() + "/prepared");
    ASSERT_EQ(prepared.size(), 1u) << output;
    EXPECT_EQ(uploadtest::readFile(reportStore() + "/prepared/" + prepared[0]), sent[0].body);
    for (const auto& [name, bytes] : pending)
        EXPECT_EQ(uploadtest::readFile(events + "/" + name + ".multipartmime"), bytes) << name;

    auto later = launch("later");
    const auto again = waitForRequestsTo(reportsPath(), 2, budget.left());
    const bool sentAndRemoved = waitUntilEmpty(reportStore() + "/prepared", budget.left());
    const bool allSent = waitUntilEverythingIsSent(*later, budget);
    later->quit(budget.left());
    ASSERT_EQ(again.size(), 2u) << budget.said() << later->output();
    EXPECT_EQ(again[1].body, sent[0].body) << "the later launch sends the report whole, as it was";
    EXPECT_TRUE(sentAndRemoved) << budget.said();
    EXPECT_TRUE(allSent) << "events left unsent" << budget.said() << later->output();
    // Every pending package reaches the server, byte for byte, among whatever else the launch sends.
    const auto uploads = waitForRequestsTo(kEventsPath, 0, 0);
    std::set<std::string> arrived;
    for (size_t i = eventsBefore; i < uploads.size(); ++i)
        for (const auto& [name, bytes] : pending)
            if (uploads[i].body == bytes) arrived.insert(name);
    EXPECT_EQ(arrived.size(), pending.size()) << budget.said() << later->output();
    // The crash the held launch found reaches the analytics service once, under the launch that crashed:
    // the held launch may have recorded it (its analytics kit starts whatever the quit), and the later one
    // finds the report again among those it may tell of.
    EXPECT_EQ(crashedSessions(uploads), (std::multiset<std::string>{crashed}))
        << budget.said() << output << later->output();
    // The held launch's own quit, recorded though the quit came before its analytics kit started, reaches
    // the service too, sent by the later launch under the held launch's session (the later launch's own
    // quit is recorded after its last send).
    EXPECT_EQ(sessionsHeading(uploads, "app_terminated"), (std::multiset<std::string>{heldSession}))
        << budget.said() << output << later->output();
}

// The very first launch, quit while the crash kit starts (a logout just after the first start): it sends
// nothing, and it is the only launch that counts as an installation. Its analytics kit starts all the
// same and records the install for a later launch to send; it used to be left unstarted, and the
// installation was never counted.
TEST_F(ApplicationCrashReportTest, AFirstLaunchQuitAsTheCrashKitStartsHasItsInstallSentByALaterLaunch) {
    const WaitBudget budget(kQuitTestBudgetSeconds);
    {
        auto first = launch("first", {"KESTRUNE_TEST_QUIT_AT_KIT_START=1"});
        const auto status = first->waitForExit(std::min(kLaunchLimitSeconds, budget.left()));
        ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
            << budget.said() << first->output();
        const std::string output = first->output();
        EXPECT_NE(output.find("the rest of the start-up does not run"), std::string::npos) << output;
        EXPECT_NE(output.find("[CrashKit] The quit has begun: the analytics kit records"), std::string::npos)
            << output;
    }
    EXPECT_TRUE(waitForRequestsTo(kEventsPath, 0, 0).empty()) << "the quit launch sent its events";

    server.enqueue(settingsPath(), json(settings(true)));
    auto later = launch("later");
    const bool allSent = waitUntilEverythingIsSent(*later, budget);
    later->quit(budget.left());
    EXPECT_TRUE(allSent) << "events left unsent" << budget.said() << later->output();
    const auto uploads = waitForRequestsTo(kEventsPath, 0, 0);
    EXPECT_EQ(eventsNamed(uploads, "app_installed"), 1u) << budget.said() << later->output();
}

// A start-up crash, and the next launch quit while its crash kit symbolicates and packages that report:
// the report goes back for a later launch, the quit launch's analytics kit may have recorded the crash,
// and the later launch finds the report again. The crash reaches the analytics service once, headed by the
// launch that crashed; it used to be counted again by the later launch, under the quit launch's session.
TEST_F(ApplicationCrashReportTest, AQuitWhileTheReportIsPreparedCountsTheCrashOnceUnderTheLaunchThatCrashed) {
    const WaitBudget budget(kQuitTestBudgetSeconds);
    LongRecord made;
    ASSERT_NO_FATAL_FAILURE(crashAtStartUpWithFrames(kLongRecordFrames, budget, made));
    const std::string crashed = platform::Files::lastPathComponent(made.folder);
    const std::string processing = reportStore() + "/processing";
    {
        auto stopped = launch("stopped");
        ASSERT_TRUE(waitOnFileEvents(processing, IN_MOVED_TO | IN_CREATE, budget.left(),
                                     [&] { return !platform::Files::listDirectory(processing).empty(); }))
            << "the work did not begin" << budget.said() << stopped->output();
        const auto cost = quitAndMeasure(*stopped, budget.left());
        ASSERT_TRUE(cost) << "not ended by the signal" << budget.said() << stopped->output();
        expectAPromptQuit(*cost, stopped->output());
    }
    const auto told = crashesToldByALaterLaunch(budget);
    EXPECT_EQ(told.sessions, (std::multiset<std::string>{crashed})) << told.said;
}

// A start-up crash, and the next launch quit before its crash kit takes the report up (a logout just
// after the start): its analytics kit, started all the same, tells of no crash, and must not stand for the
// launch that crashed. The later launch that tells of the crash heads it with the crashed launch's session.
TEST_F(ApplicationCrashReportTest, AQuitBeforeTheReportIsTakenUpLeavesTheCrashToItsOwnLaunch) {
    const WaitBudget budget(kQuitTestBudgetSeconds);
    const std::string crashed = crashAtStartUp(budget);
    ASSERT_FALSE(crashed.empty());
    {
        auto quit = launch("quit", {"KESTRUNE_TEST_QUIT_AT_KIT_START=1"});
        const auto status = quit->waitForExit(std::min(kLaunchLimitSeconds, budget.left()));
        ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
            << budget.said() << quit->output();
    }
    const auto told = crashesToldByALaterLaunch(budget);
    EXPECT_EQ(told.sessions, (std::multiset<std::string>{crashed})) << told.said;
}

// A launch that crashes at every start: each sends its predecessor's report at once and crashes before
// its analytics kit may have that crash on disk, and by then the report has left active. Every crash
// still reaches the analytics service once, under its own launch; a loop used to count as one crash.
TEST_F(ApplicationCrashReportTest, FourStartUpCrashesInARowAreEachCountedOnceUnderTheirOwnLaunch) {
    const WaitBudget budget(kQuitTestBudgetSeconds);
    std::multiset<std::string> crashed;
    for (int i = 0; i < 4; ++i) {
        const std::string session = crashAtStartUp(budget, "early-" + std::to_string(i));
        ASSERT_FALSE(session.empty());
        crashed.insert(session);
    }
    ASSERT_EQ(crashed.size(), 4u);
    const auto told = crashesToldByALaterLaunch(budget, "normal");
    EXPECT_EQ(told.sessions, crashed) << told.said;
}

// A quit while an ordinary upload of a crash report waits for a report server that holds its answer, and
// an upload of the analytics kit's events for its own: both end at once, the launch ends, and nothing is
// sent after the signal. The crash kit ends its upload itself (it says so); the events upload ends with
// every other request the application has under way when it quits. The package and the events stay whole,
// and a later launch sends them.
TEST_F(ApplicationCrashReportTest, AQuitWhileTheUploadsWaitEndsAtOnceAndALaterLaunchSendsThemWhole) {
    const WaitBudget budget(kQuitTestBudgetSeconds);
    server.enqueue(settingsPath(), json(settings(true)));
    {
        auto crashing = launch("crashing", {"KESTRUNE_TEST_CRASH=1"});
        const auto status = crashing->waitForExit(std::min(kLaunchLimitSeconds, budget.left()));
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << budget.said() << crashing->output();
    }
    server.enqueue(settingsPath(), json(settings(true)));
    server.enqueue(reportsPath(), heldJSON());
    server.enqueue(kEventsPath, heldJSON());
    const size_t eventsBefore = waitForRequestsTo(kEventsPath, 0, 0).size();  // the crashed launch's
    auto held = launch("held");
    ASSERT_TRUE(server.waitForHeldAnswers(2, budget.left()))
        << "no held sends" << budget.said() << held->output();
    const size_t sentBefore = waitForRequestsTo(reportsPath(), 1, 0).size();
    const auto cost = quitAndMeasure(*held, budget.left());
    server.releaseHeldAnswers();
    ASSERT_TRUE(cost) << "not ended by the signal" << budget.said() << held->output();
    const std::string output = held->output();
    expectAPromptQuit(*cost, output);
    EXPECT_NE(output.find("[CrashKit:Crash:Client] Stopped: the uploads under way (1) end"),
              std::string::npos)
        << output;
    const auto sent = waitForRequestsTo(reportsPath(), 1, 0);
    EXPECT_EQ(sentBefore, 1u);
    EXPECT_EQ(sent.size(), 1u) << "a send began after the signal:\n" << output;
    const auto events = waitForRequestsTo(kEventsPath, 0, 0);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_GT(events.size(), eventsBefore);
    const auto prepared = platform::Files::listDirectory(reportStore() + "/prepared");
    ASSERT_EQ(prepared.size(), 1u) << output;
    EXPECT_EQ(uploadtest::readFile(reportStore() + "/prepared/" + prepared[0]), sent[0].body);

    server.enqueue(settingsPath(), json(settings(true)));
    auto later = launch("later");
    const auto again = waitForRequestsTo(reportsPath(), 2, budget.left());
    const bool sentAndRemoved = waitUntilEmpty(reportStore() + "/prepared", budget.left());
    ASSERT_EQ(again.size(), 2u) << budget.said() << later->output();
    EXPECT_EQ(again[1].body, sent[0].body) << "the later launch sends the report whole, as it was";
    EXPECT_TRUE(sentAndRemoved) << budget.said();
    // The events the quit held back go again, whole: the same gzipped file in one of the later uploads.
    const auto gzipped = [](const LoopbackServer::Request& request) {
        std::vector<std::string> files;
        const std::string type = request.header("Content-Type").value_or("");
        const auto boundary = type.find("boundary=");
        if (boundary == std::string::npos) return files;
        if (const auto parts = uploadtest::parseMultipart(request.body, type.substr(boundary + 9)))
            for (const auto& part : *parts)
                if (part.fileName && part.fileName->ends_with(".gz")) files.push_back(part.content);
        return files;
    };
    const auto heldBack = gzipped(events[eventsBefore]);
    ASSERT_FALSE(heldBack.empty());
    bool resent = false;
    for (size_t count = events.size() + 1; !resent; ++count) {
        const auto all = waitForRequestsTo(kEventsPath, count, budget.left());
        if (all.size() < count) break;
        for (const auto& file : gzipped(all[count - 1])) resent = resent || file == heldBack[0];
    }
    later->quit(budget.left());
    EXPECT_TRUE(resent) << budget.said() << later->output();
}

}  // namespace
