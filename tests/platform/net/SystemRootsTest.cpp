#include "platform/net/SystemRoots.h"

#include <fcntl.h>
#include <grp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/ServerTrust.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestRoots.h"

using platform::ServerTrust;
using platform::SystemRoots;
using testsupport::LoopbackServer;
using testsupport::TestRoots;

namespace {

// The bytes this process has read through system calls so far.
long long bytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

long long bytesOfFolder(const std::string& folder) {
    long long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) total += static_cast<long long>(entry.file_size());
    return total;
}

// A file of `size` bytes that holds nothing: made at once, and costs no disk.
bool makeSparseFile(const std::string& path, off_t size) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool made = descriptor >= 0 && ftruncate(descriptor, size) == 0;
    if (descriptor >= 0) close(descriptor);
    return made;
}

std::string pemOfRoots(const std::vector<std::string>& roots) {
    std::string text;
    for (const auto& root : roots) text += root;
    return text;
}

// ServerTrust's evaluation by the system reads the roots anew each time, as SSL_CERT_FILE and SSL_CERT_DIR
// say then, so these tests run in the test's own process; its environment is put back after each.
class SystemRootsTest : public testsupport::KestruneTest {
protected:
    void SetUp() override {
        KestruneTest::SetUp();
        folder = home() + "/certs";
        bundle = home() + "/roots.pem";
        ASSERT_TRUE(std::filesystem::create_directories(folder));
        setenv(X509_get_default_cert_file_env(), bundle.c_str(), 1);
        setenv(X509_get_default_cert_dir_env(), folder.c_str(), 1);
    }

    // A root and a server identity whose chain ends in it.
    struct Issued {
        LoopbackServer::Authority root;
        LoopbackServer::Identity identity;
    };
    Issued issue(const std::string& rootName) {
        const auto root = LoopbackServer::makeRootAuthority(rootName);
        EXPECT_TRUE(root);
        if (!root) return {};
        const auto identity = LoopbackServer::makeIdentitySignedBy(*root, home() + "/" + rootName);
        EXPECT_TRUE(identity);
        return {*root, identity.value_or(LoopbackServer::Identity{})};
    }
    static ServerTrust::Result evaluate(const Issued& issued) {
        return ServerTrust("127.0.0.1", issued.identity.chainDER).evaluateWithAnchors({}, false);
    }
    static std::string verdict(const SystemRoots& roots, const Issued& issued) {
        return TestRoots::handshakeVerdict(roots, issued.identity.chainDER);
    }

    std::string folder;
    std::string bundle;
};

// A folder of thousands of distinct roots, the chains' own among them: each chain is judged by the files
// its names lead to, read in a few kilobytes where the folder holds megabytes. The folder's two entries
// under one hash (a root's old and new key, the same subject) are both read; and a root the folder holds
// only as issued by another of its roots (cross-signed) ends the chain.
TEST_F(SystemRootsTest, AFolderOfThousandsOfDistinctRootsIsReadOnlyWhereTheChainsNamesLead) {
    const auto decoys = TestRoots::distinct(3000, "Kestrune Decoy Root");
    ASSERT_EQ(decoys.size(), 3000u);
    for (size_t i = 0; i < decoys.size() / 2; ++i)
        ASSERT_FALSE(TestRoots::addToFolder(folder, decoys[i]).empty());
    // The same subject twice: the old key's certificate takes ".0", the chain's root ".1".
    const Issued old = issue("Kestrune Rekeyed Test Root");
    const Issued rekeyed = issue("Kestrune Rekeyed Test Root");
    const std::string oldPath = TestRoots::addToFolder(folder, old.root.certificatePEM);
    const std::string rekeyedPath = TestRoots::addToFolder(folder, rekeyed.root.certificatePEM);
    ASSERT_EQ(oldPath.substr(oldPath.size() - 2), ".0");
    ASSERT_EQ(rekeyedPath.substr(rekeyedPath.size() - 2), ".1");
    // The cross-signed root: in the folder only as issued by the old authority.
    const Issued vouching = issue("Kestrune Vouching Test Root");
    const Issued crossSigned = issue("Kestrune Cross-Signed Test Root");
    ASSERT_FALSE(TestRoots::addToFolder(folder, vouching.root.certificatePEM).empty());
    const std::string crossPEM = TestRoots::crossSigned(crossSigned.root, vouching.root);
    ASSERT_FALSE(crossPEM.empty());
    ASSERT_FALSE(TestRoots::addToFolder(folder, crossPEM).empty());
    for (size_t i = decoys.size() / 2; i < decoys.size(); ++i)
        ASSERT_FALSE(TestRoots::addToFolder(folder, decoys[i]).empty());
    const Issued stranger = issue("Kestrune Unknown Test Root");
    // The bundle holds a root of its own; the folder's chains do not need it.
    const Issued bundled = issue("Kestrune Bundled Test Root");
    std::ofstream(bundle) << bundled.root.certificatePEM;
    const long long folderBytes = bytesOfFolder(folder);
    ASSERT_GT(folderBytes, 1000 * 1000);

    struct Case {
        const char* name;
        const Issued* issued;
        ServerTrust::Result expected;
    };
    const std::vector<Case> cases = {
        {"a chain to a root among thousands", &rekeyed, ServerTrust::Proceed},
        {"a chain to the other root under the same hash", &old, ServerTrust::Proceed},
        {"a chain to a root held only as cross-signed", &crossSigned, ServerTrust::Proceed},
        {"a chain to the bundle's root", &bundled, ServerTrust::Proceed},
        {"a chain to a root neither holds", &stranger, ServerTrust::RecoverableTrustFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long long before = bytesReadByThisProcess();
        EXPECT_EQ(evaluate(*c.issued), c.expected);
        const long long read = bytesReadByThisProcess() - before;
        // The bundle and the few entries named, where the whole folder is some 1.5 MB.
        EXPECT_LT(read, 64 * 1024) << "read " << read << " bytes of a folder of " << folderBytes;
    }
    // Once the chain's root has left the folder, the other root under its hash does not stand in for it.
    std::filesystem::remove(rekeyedPath);
    EXPECT_EQ(evaluate(rekeyed), ServerTrust::RecoverableTrustFailure);
    EXPECT_EQ(evaluate(old), ServerTrust::Proceed);
}

// A bundle of thousands of distinct roots (under the size bound) is indexed, not added to a store whole;
// the chain's root in its middle is found, and a block that does not read leaves the others trusted,
// with a log line that counts it.
TEST_F(SystemRootsTest, ABundleOfThousandsOfDistinctRootsFindsTheChainsRootAndCountsABlockThatDoesNotRead) {
    std::vector<std::string> roots;
    for (auto& decoy : TestRoots::distinct(3000, "Kestrune Bundled Decoy Root"))
        roots.push_back(std::move(decoy.pem));
    ASSERT_EQ(roots.size(), 3000u);
    const Issued mine = issue("Kestrune Bundle Test Root");
    const Issued stranger = issue("Kestrune Unknown Test Root");
    roots.insert(roots.begin() + 1500, mine.root.certificatePEM);
    roots.insert(roots.begin() + 10,
                 "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
    std::ofstream(bundle) << pemOfRoots(roots);
    testsupport::LogCapture log;
    EXPECT_EQ(evaluate(mine), ServerTrust::Proceed);
    EXPECT_EQ(evaluate(stranger), ServerTrust::RecoverableTrustFailure);
    EXPECT_TRUE(log.contains("1 of the 3002 PEM blocks of the certificate bundle " + bundle + " do not read"))
        << ::testing::PrintToString(log.lines());
}

// A roots file larger than any bundle is skipped with a log line, unread, however large: a 4 GiB bundle
// costs nothing (it was read whole, and under an address-space limit ended the launch), and a folder's
// entry of 17 MB ends what the check is given, the entry after it under its hash unread (what OpenSSL
// would read in the large one might refuse the root there). A file that says it is empty but reads
// on (as /proc files do, as a file still being written would) is read no further than the bound.
TEST_F(SystemRootsTest, ARootsFileLargerThanAnyBundleIsSkippedUnreadWithALogLine) {
    ASSERT_TRUE(makeSparseFile(bundle, off_t{4} << 30));
    const Issued inFolder = issue("Kestrune Folder Test Root");
    const Issued behindLarge = issue("Kestrune Test Root Behind A Large File");
    ASSERT_FALSE(TestRoots::addToFolder(folder, inFolder.root.certificatePEM).empty());
    const std::string large = folder + "/" + LoopbackServer::hashedName(behindLarge.root);
    ASSERT_TRUE(makeSparseFile(large, SystemRoots::kMostFileBytes + 1));
    ASSERT_EQ(TestRoots::addToFolder(folder, behindLarge.root.certificatePEM),
              large.substr(0, large.size() - 1) + "1");

    testsupport::LogCapture log;
    long long before = bytesReadByThisProcess();
    EXPECT_EQ(evaluate(inFolder), ServerTrust::Proceed);
    EXPECT_EQ(evaluate(behindLarge), ServerTrust::RecoverableTrustFailure);
    EXPECT_LT(bytesReadByThisProcess() - before, 64 * 1024);
    const std::string bound = std::to_string(SystemRoots::kMostFileBytes);
    EXPECT_TRUE(log.contains("the certificate bundle " + bundle + " is larger than " + bound +
                             " bytes, more than any bundle of roots; skipped"))
        << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(
        log.contains("the certificate folder's entry " + large + " is larger than " + bound +
                     " bytes, more than any bundle of roots; skipped, and nothing more is given to the "
                     "chain's check, the bundle's roots included"))
        << ::testing::PrintToString(log.lines());

    setenv(X509_get_default_cert_file_env(), "/proc/self/pagemap", 1);
    struct stat info {};
    ASSERT_EQ(stat("/proc/self/pagemap", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    before = bytesReadByThisProcess();
    EXPECT_EQ(evaluate(inFolder), ServerTrust::Proceed);
    const long long read = bytesReadByThisProcess() - before;
    EXPECT_GE(read, static_cast<long long>(SystemRoots::kMostFileBytes));
    EXPECT_LT(read, static_cast<long long>(SystemRoots::kMostFileBytes) + 64 * 1024);
    // The file answers reads of whole 8-byte entries only: the read of the one byte past the bound is
    // refused, and the bundle skipped as one that cannot be read.
    EXPECT_TRUE(log.contains("the certificate bundle /proc/self/pagemap cannot be read"))
        << ::testing::PrintToString(log.lines());
}

// The lines of the log that name the text.
size_t linesNaming(const testsupport::LogCapture& log, const std::string& text) {
    size_t count = 0;
    for (const auto& line : log.lines()) count += line.find(text) != std::string::npos;
    return count;
}

// A certificate folder that cannot be searched (its path a symbolic link to itself, a file in its place,
// a folder without permission to search it) is left out of each check at its first entry, and said once
// for the roots' life, where it cost every check a look and a log line for each of the 64 numbered
// entries of every name its chain led to: the chains are judged by the bundle alone, and the log holds
// that one line. Once the folder can be searched again, the next check finds the roots it holds. The
// permission is checked as a user without the right to search it: this process's, or, where it runs as
// the superuser (who may search every folder), a process of its own given up to an unprivileged user.
TEST_F(SystemRootsTest, AFolderThatCannotBeSearchedIsLeftOutOfEveryCheckAndSaidOnce) {
    const Issued bundled = issue("Kestrune Bundled Test Root");
    const Issued stranger = issue("Kestrune Unknown Test Root");
    const Issued inFolder = issue("Kestrune Folder Test Root");
    std::ofstream(bundle) << bundled.root.certificatePEM;
    enum Kind { Loop, File, NoPermission };
    // The failures of one kind, said; none when all is as it should be.
    const auto failuresOf = [&](Kind kind) {
        const std::string unsearchable = home() + "/unsearchable-" + std::to_string(kind);
        bool made = false;
        if (kind == Loop) made = symlink(unsearchable.c_str(), unsearchable.c_str()) == 0;
        if (kind == File) made = static_cast<bool>(std::ofstream(unsearchable) << "no folder");
        if (kind == NoPermission)
            made = std::filesystem::create_directory(unsearchable) &&
                   !TestRoots::addToFolder(unsearchable, inFolder.root.certificatePEM).empty() &&
                   chmod(unsearchable.c_str(), 0600) == 0;
        if (!made) return std::string("the folder could not be made");
        setenv(X509_get_default_cert_dir_env(), unsearchable.c_str(), 1);
        std::string failures;
        const auto expect = [&](bool holds, const std::string& what) {
            if (!holds) failures += what + "; ";
        };
        const SystemRoots roots(nullptr, nullptr);
        testsupport::LogCapture log;
        for (int round = 0; round < 3; ++round) {
            expect(verdict(roots, bundled) == "trusted", "the bundle's root not trusted");
            expect(verdict(roots, stranger) == "refused: unable to get local issuer certificate",
                   "the stranger not refused as unknown");
            expect(verdict(roots, inFolder) == "refused: unable to get local issuer certificate",
                   "the folder's root trusted while the folder cannot be searched");
        }
        const std::string reason = std::strerror(kind == Loop ? ELOOP : kind == File ? ENOTDIR : EACCES);
        expect(log.lines().size() == 1 && linesNaming(log, "the certificate folder " + unsearchable +
                                                               " cannot be searched (" + reason + ")") == 1,
               "not said once");
        // Searchable again.
        std::error_code ignored;
        std::filesystem::permissions(unsearchable, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(unsearchable, ignored);
        expect(std::filesystem::create_directory(unsearchable) &&
                   !TestRoots::addToFolder(unsearchable, inFolder.root.certificatePEM).empty(),
               "the folder could not be made anew");
        expect(verdict(roots, inFolder) == "trusted", "the folder's root not found once it can be searched");
        expect(log.lines().size() == 1, "more said");
        if (!failures.empty()) {
            const auto lines = log.lines();
            failures += std::to_string(lines.size()) + " lines logged";
            for (size_t i = 0; i < std::min<size_t>(lines.size(), 5); ++i) failures += "; " + lines[i];
        }
        return failures;
    };
    EXPECT_EQ(failuresOf(Loop), "");
    EXPECT_EQ(failuresOf(File), "");
    if (geteuid() != 0) {
        EXPECT_EQ(failuresOf(NoPermission), "");
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto asAnUnprivilegedUser = [&] {
        // Everything the test made becomes the user's, so that it may read the bundle and remove it all.
        constexpr uid_t kNobody = 65534;
        bool given = lchown(home().c_str(), kNobody, kNobody) == 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home()))
            given = given && lchown(entry.path().c_str(), kNobody, kNobody) == 0;
        given = given && setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        const std::string failures = given ? failuresOf(NoPermission) : "could not become another user";
        fprintf(stderr, "as user %d: %s\n", static_cast<int>(geteuid()), failures.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(home(), ignored);
        return failures.empty();
    };
    EXPECT_EXIT(std::_Exit(asAnUnprivilegedUser() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// The bounds' log lines say what happened. A folder that holds exactly the 64 entries read under a hash
// (".0" to ".63") is read whole, its last entry's root trusted, and not said to hold more; one that holds
// a 65th is. An entry that would take a chain past what it may read of the folders is said to meet that
// bound, not to be larger than any bundle (it is a few hundred bytes). A bundle that holds no certificate
// says so, and why, rather than that it cannot be read.
TEST_F(SystemRootsTest, TheBoundsAndAnEmptyBundleAreSaidAsTheyAre) {
    const Issued lastOfMany = issue("Kestrune Sixty-Fourth Entry Test Root");
    const Issued beyondBudget = issue("Kestrune Test Root Beyond The Budget");
    const Issued bundled = issue("Kestrune Bundled Test Root");
    std::ofstream(bundle) << bundled.root.certificatePEM;
    const auto others = TestRoots::distinct(SystemRoots::kMostEntriesPerName - 1, "Kestrune Other Root");
    ASSERT_EQ(others.size(), static_cast<size_t>(SystemRoots::kMostEntriesPerName - 1));
    const std::string name = LoopbackServer::hashedName(lastOfMany.root);
    const std::string stem = folder + "/" + name.substr(0, name.size() - 1);
    // Entries under the root's hash that hold roots of other subjects, which its name does not promise.
    for (int entry = 0; entry < SystemRoots::kMostEntriesPerName - 1; ++entry)
        std::ofstream(stem + std::to_string(entry)) << others[static_cast<size_t>(entry)].pem;
    ASSERT_EQ(TestRoots::addToFolder(folder, lastOfMany.root.certificatePEM),
              stem + std::to_string(SystemRoots::kMostEntriesPerName - 1));
    {
        testsupport::LogCapture log;
        const SystemRoots roots(nullptr, nullptr);
        EXPECT_EQ(verdict(roots, lastOfMany), "trusted");
        EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
        ASSERT_EQ(TestRoots::addToFolder(folder, lastOfMany.root.certificatePEM),
                  stem + std::to_string(SystemRoots::kMostEntriesPerName));
        EXPECT_EQ(verdict(roots, lastOfMany), "trusted");
        EXPECT_EQ(
            linesNaming(log, "holds more than 64 entries for " + name.substr(0, 8) + "; " + stem + "64"), 1u)
            << ::testing::PrintToString(log.lines());
        EXPECT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
    }

    // What the chain may read, all but 100 bytes, taken by the first entry under the root's hash: one that
    // loads (another root, then zero bytes), as OpenSSL's lookup reads on only past an entry that loads.
    const std::string budgetStem = folder + "/" + LoopbackServer::hashedName(beyondBudget.root).substr(0, 9);
    ASSERT_TRUE(std::ofstream(budgetStem + "0") << others[0].pem);
    ASSERT_EQ(truncate((budgetStem + "0").c_str(), SystemRoots::kMostFolderBytesPerChain - 100), 0);
    ASSERT_EQ(TestRoots::addToFolder(folder, beyondBudget.root.certificatePEM), budgetStem + "1");
    {
        testsupport::LogCapture log;
        const SystemRoots roots(nullptr, nullptr);
        EXPECT_EQ(verdict(roots, beyondBudget), "refused: unable to get local issuer certificate");
        const std::string most = std::to_string(SystemRoots::kMostFolderBytesPerChain);
        EXPECT_EQ(
            linesNaming(log, "a chain has had " +
                                 std::to_string(SystemRoots::kMostFolderBytesPerChain - 100) + " of the " +
                                 most + " bytes it may read of the certificate folders; the entry " +
                                 budgetStem + "1 ("),
            1u)
            << ::testing::PrintToString(log.lines());
        EXPECT_EQ(linesNaming(log, "more than any bundle"), 0u) << ::testing::PrintToString(log.lines());
    }

    const std::vector<std::pair<std::string, std::string>> empty = {
        {"", "(it is empty)"},
        {"no roots here\n", "(it holds no PEM block)"},
        {"-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n",
         "(none of its PEM blocks is a certificate)"},
    };
    for (const auto& [text, why] : empty) {
        SCOPED_TRACE(why);
        std::ofstream(bundle, std::ios::trunc) << text;
        testsupport::LogCapture log;
        const SystemRoots roots(nullptr, nullptr);
        EXPECT_EQ(verdict(roots, bundled), "refused: unable to get local issuer certificate");
        EXPECT_EQ(linesNaming(log, "the certificate bundle " + bundle + " holds no certificate " + why), 1u)
            << ::testing::PrintToString(log.lines());
        EXPECT_EQ(linesNaming(log, "cannot be read"), 0u) << ::testing::PrintToString(log.lines());
    }
}

// Past the bound of names a check may look up, the certificate folders are read no further, and the
// bundle's roots still answer the names they hold, as OpenSSL's store holds them from the start and looks
// no further for a name it holds. The first name they do not answer, which OpenSSL would look up in the
// folders, ends what the check is given, the bundle's roots included: what OpenSSL found there might be a
// copy of one of the chain's certificates rejected for a server's use. Asked of the lookup itself, as the
// building of a chain never names so many subjects.
TEST_F(SystemRootsTest, PastTheBoundOfNamesTheBundleAnswersUntilANameItDoesNotHold) {
    const Issued bundled = issue("Kestrune Bundled Test Root");
    const Issued alsoBundled = issue("Kestrune Other Bundled Test Root");
    const Issued inFolder = issue("Kestrune Folder Test Root");
    std::ofstream(bundle) << bundled.root.certificatePEM << alsoBundled.root.certificatePEM;
    ASSERT_FALSE(TestRoots::addToFolder(folder, inFolder.root.certificatePEM).empty());
    const SystemRoots roots(nullptr, nullptr);
    std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(X509_STORE_new(), X509_STORE_free);
    ASSERT_TRUE(store && roots.addLookupTo(store.get()));
    std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> context(X509_STORE_CTX_new(),
                                                                       X509_STORE_CTX_free);
    ASSERT_TRUE(context && X509_STORE_CTX_init(context.get(), store.get(), nullptr, nullptr) == 1);
    using NamePtr = std::unique_ptr<X509_NAME, void (*)(X509_NAME*)>;
    const auto subjectOf = [](const LoopbackServer::Authority& root) {
        const unsigned char* at = root.certificateDER.bytes();
        X509* certificate = d2i_X509(nullptr, &at, static_cast<long>(root.certificateDER.size()));
        NamePtr name(certificate ? X509_NAME_dup(X509_get_subject_name(certificate)) : nullptr,
                     X509_NAME_free);
        X509_free(certificate);
        return name;
    };
    const auto answered = [&](const X509_NAME* name) {
        X509_OBJECT* found = X509_OBJECT_new();
        const bool answer =
            found && X509_STORE_CTX_get_by_subject(context.get(), X509_LU_X509, name, found) == 1;
        X509_OBJECT_free(found);
        return answer;
    };

    testsupport::LogCapture log;
    for (size_t i = 0; i < SystemRoots::kMostNamesPerChain; ++i) {
        NamePtr name(X509_NAME_new(), X509_NAME_free);
        const std::string common = "Kestrune Unheld Name " + std::to_string(i);
        ASSERT_TRUE(name && X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC,
                                                       reinterpret_cast<const unsigned char*>(common.c_str()),
                                                       -1, -1, 0) == 1);
        EXPECT_FALSE(answered(name.get())) << common;
    }
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    const NamePtr bundledName = subjectOf(bundled.root), alsoBundledName = subjectOf(alsoBundled.root),
                  inFolderName = subjectOf(inFolder.root);
    ASSERT_TRUE(bundledName && alsoBundledName && inFolderName);
    EXPECT_TRUE(answered(bundledName.get()));
    EXPECT_FALSE(answered(inFolderName.get()));
    EXPECT_FALSE(answered(alsoBundledName.get()));
    EXPECT_EQ(linesNaming(log, "a chain names more than " + std::to_string(SystemRoots::kMostNamesPerChain) +
                                   " subjects; nothing more is read of the certificate folders for it (the "
                                   "bundle's roots still count)"),
              1u)
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(linesNaming(log,
                          "a chain asks for a name the certificate bundle does not answer, once the "
                          "certificate folders are no longer read for it; nothing more is given to its "
                          "check, the bundle's roots included"),
              1u)
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.lines().size(), 2u) << ::testing::PrintToString(log.lines());
    // A check of its own is not bound by the other's names.
    EXPECT_EQ(verdict(roots, inFolder), "trusted");
    ERR_clear_error();
}

// SSL_CERT_DIR names several folders: a name is looked up in each in turn, and the first that gives it
// ends the search, as OpenSSL's own lookup of the folders does. What a later folder files under the name
// (here another root, which counts whatever its name once its entry is read) stays unread; a name only the
// later folder gives is found there. Asked of the lookup itself and of OpenSSL's, store by store.
TEST_F(SystemRootsTest, TheFirstFolderThatGivesANameEndsItsSearch) {
    const Issued named = issue("Kestrune First Folder Test Root");
    const Issued filedWith = issue("Kestrune Filed With It Test Root");
    const Issued onlySecond = issue("Kestrune Second Folder Test Root");
    const std::string second = home() + "/certs-second";
    ASSERT_TRUE(std::filesystem::create_directories(second));
    ASSERT_FALSE(TestRoots::addToFolder(folder, named.root.certificatePEM).empty());
    const unsigned long namedHash = TestRoots::subjectHashOf(named.root.certificatePEM);
    ASSERT_FALSE(TestRoots::addToFolder(
                     second, TestRoots::Root{named.root.certificatePEM + filedWith.root.certificatePEM, namedHash})
                     .empty());
    ASSERT_FALSE(TestRoots::addToFolder(second, onlySecond.root.certificatePEM).empty());
    setenv(X509_get_default_cert_dir_env(), (folder + ":" + second).c_str(), 1);
    std::ofstream(bundle) << "";

    using NamePtr = std::unique_ptr<X509_NAME, void (*)(X509_NAME*)>;
    const auto subjectOf = [](const LoopbackServer::Authority& root) {
        const unsigned char* at = root.certificateDER.bytes();
        X509* certificate = d2i_X509(nullptr, &at, static_cast<long>(root.certificateDER.size()));
        NamePtr name(certificate ? X509_NAME_dup(X509_get_subject_name(certificate)) : nullptr, X509_NAME_free);
        X509_free(certificate);
        return name;
    };
    // Looks the name up in a store the lookup is given; answers whether it was found and how many
    // certificates the store then holds.
    const auto lookUp = [](const std::function<bool(X509_STORE*)>& giveLookup, const X509_NAME* name) {
        std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(X509_STORE_new(), X509_STORE_free);
        std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> context(X509_STORE_CTX_new(),
                                                                           X509_STORE_CTX_free);
        if (!store || !context || !giveLookup(store.get()) ||
            X509_STORE_CTX_init(context.get(), store.get(), nullptr, nullptr) != 1)
            return std::string("no store");
        X509_OBJECT* found = X509_OBJECT_new();
        const bool answered =
            found && X509_STORE_CTX_get_by_subject(context.get(), X509_LU_X509, name, found) == 1;
        X509_OBJECT_free(found);
        const int held = sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get()));
        return std::string(answered ? "found" : "not found") + ", " + std::to_string(held) + " held";
    };
    const SystemRoots roots(nullptr, nullptr);
    const auto ours = [&](X509_STORE* store) { return roots.addLookupTo(store); };
    const std::string folders = folder + ":" + second;
    const auto openSSLs = [&](X509_STORE* store) { return X509_STORE_load_path(store, folders.c_str()) == 1; };
    const NamePtr namedName = subjectOf(named.root), secondName = subjectOf(onlySecond.root);
    ASSERT_TRUE(namedName && secondName);
    EXPECT_EQ(lookUp(openSSLs, namedName.get()), "found, 1 held");
    EXPECT_EQ(lookUp(ours, namedName.get()), "found, 1 held");
    EXPECT_EQ(lookUp(openSSLs, secondName.get()), "found, 1 held");
    EXPECT_EQ(lookUp(ours, secondName.get()), "found, 1 held");
    ERR_clear_error();
}

// A revocation list (PEM) the authority issues, revoking the certificates of the serial numbers.
std::string revocationListOf(const LoopbackServer::Authority& issuer, const std::vector<long>& revoked) {
    BIO* certificateText = BIO_new_mem_buf(issuer.certificatePEM.data(), -1);
    BIO* keyText = BIO_new_mem_buf(issuer.keyPEM.data(), -1);
    X509* certificate = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
    X509_CRL* list = X509_CRL_new();
    ASN1_TIME* now = ASN1_TIME_adj(nullptr, time(nullptr), 0, -60);
    ASN1_TIME* next = ASN1_TIME_adj(nullptr, time(nullptr), 30, 0);
    bool made = certificate && key && list && now && next && X509_CRL_set_version(list, 1) == 1 &&
                X509_CRL_set_issuer_name(list, X509_get_subject_name(certificate)) == 1 &&
                X509_CRL_set1_lastUpdate(list, now) == 1 && X509_CRL_set1_nextUpdate(list, next) == 1;
    for (const long serial : revoked) {
        X509_REVOKED* entry = X509_REVOKED_new();
        ASN1_INTEGER* number = ASN1_INTEGER_new();
        made = made && entry && number && ASN1_INTEGER_set(number, serial) == 1 &&
               X509_REVOKED_set_serialNumber(entry, number) == 1 &&
               X509_REVOKED_set_revocationDate(entry, now) == 1 && X509_CRL_add0_revoked(list, entry) == 1;
        if (!made) X509_REVOKED_free(entry);
        ASN1_INTEGER_free(number);
    }
    BIO* out = BIO_new(BIO_s_mem());
    std::string pem;
    char* bytes = nullptr;
    if (made && X509_CRL_sort(list) == 1 && X509_CRL_sign(list, key, EVP_sha256()) > 0 && out &&
        PEM_write_bio_X509_CRL(out, list) == 1) {
        const long length = BIO_get_mem_data(out, &bytes);
        pem.assign(bytes, static_cast<size_t>(length));
    }
    BIO_free(out);
    ASN1_TIME_free(now);
    ASN1_TIME_free(next);
    X509_CRL_free(list);
    EVP_PKEY_free(key);
    X509_free(certificate);
    BIO_free(keyText);
    BIO_free(certificateText);
    return pem;
}

// With revocation checked, a certificate's issuer's revocation lists count as OpenSSL's own loading of the
// same files counts them: the bundle's, and those the folder holds under the issuer's hash (".r0",
// ".r1"...), read on each time the check asks up to the first entry missing. Each chain, a certificate
// its root issued, is judged as OpenSSL judges it, reason and all.
TEST_F(SystemRootsTest, RevocationListsCountAsOpenSSLsOwnLoadingCountsThem) {
    struct Case {
        std::string name;
        std::string verdict;  // as OpenSSL's own loading judges it
        bool rootInBundle = false;
        std::vector<std::vector<long>> bundled, filed;  // the lists' revoked serial numbers, in order
        bool firstFiledMissing = false;                 // the folder's lists begin at ".r1"
    };
    const long serial = 77;  // of every cross-signed certificate
    const std::vector<Case> cases = {
        {"no list", "unable to get certificate CRL", false, {}, {}},
        {"a list in the folder that revokes it", "certificate revoked", false, {}, {{serial}}},
        {"a list in the folder that does not", "ok", false, {}, {{5}}},
        {"the list that revokes it the folder's .r1, no .r0",
         "unable to get certificate CRL",
         false,
         {},
         {{serial}},
         true},
        {"the folder's .r0 does not revoke it, its .r1 does", "", false, {}, {{5}, {serial}}},
        {"the bundle's list does not revoke it, the folder's does", "", true, {{5}}, {{serial}}},
        {"the bundle's list revokes it, the folder has none", "certificate revoked", true, {{serial}}, {}},
    };
    std::ofstream bundleText(bundle);
    std::vector<std::string> chains;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto root = LoopbackServer::makeRootAuthority("Kestrune Revoking Root " + std::to_string(i));
        const auto issued = LoopbackServer::makeRootAuthority("Kestrune Revoked " + std::to_string(i));
        ASSERT_TRUE(root && issued);
        chains.push_back(TestRoots::crossSigned(*issued, *root));
        if (c.rootInBundle) {
            bundleText << root->certificatePEM;
        } else {
            ASSERT_FALSE(TestRoots::addToFolder(folder, root->certificatePEM).empty());
        }
        for (const auto& revoked : c.bundled) bundleText << revocationListOf(*root, revoked);
        const std::string stem = folder + "/" + LoopbackServer::hashedName(*root).substr(0, 8) + ".r";
        for (size_t entry = 0; entry < c.filed.size(); ++entry)
            ASSERT_TRUE(std::ofstream(stem + std::to_string(entry + c.firstFiledMissing))
                        << revocationListOf(*root, c.filed[entry]));
    }
    ASSERT_TRUE(bundleText.flush());

    const SystemRoots roots(bundle.c_str(), folder.c_str());
    const auto verdictOf = [](X509_STORE* store, const std::string& pem) {
        BIO* text = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        std::unique_ptr<X509, void (*)(X509*)> certificate(PEM_read_bio_X509(text, nullptr, nullptr, nullptr),
                                                           X509_free);
        BIO_free(text);
        std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> context(X509_STORE_CTX_new(),
                                                                           X509_STORE_CTX_free);
        if (!certificate || !context ||
            X509_STORE_CTX_init(context.get(), store, certificate.get(), nullptr) != 1)
            return std::string("no check");
        X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(context.get()), X509_V_FLAG_CRL_CHECK);
        X509_verify_cert(context.get());
        return std::string(X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> own(X509_STORE_new(), X509_STORE_free);
        ASSERT_TRUE(own && X509_STORE_load_file(own.get(), bundle.c_str()) == 1 &&
                    X509_STORE_load_path(own.get(), folder.c_str()) == 1);
        const std::string expected = verdictOf(own.get(), chains[i]);
        if (!cases[i].verdict.empty()) {
            EXPECT_EQ(expected, cases[i].verdict);
        }
        std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(X509_STORE_new(), X509_STORE_free);
        ASSERT_TRUE(store && roots.addLookupTo(store.get()));
        EXPECT_EQ(verdictOf(store.get(), chains[i]), expected);
    }
    ERR_clear_error();
}

// The subject's hash is found from the certificate's outer elements alone, as OpenSSL finds it decoding
// the whole certificate; bytes that are no certificate's give none.
TEST_F(SystemRootsTest, TheSubjectsHashIsFoundWithoutDecodingTheCertificate) {
    const Issued issued = issue("Kestrune Hashed Test Root");
    const auto& der = issued.root.certificateDER;
    const std::string bytes(reinterpret_cast<const char*>(der.bytes()), der.size());
    const auto* at = der.bytes();
    X509* decoded = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(SystemRoots::subjectHashOfDER(bytes), X509_subject_name_hash(decoded));
    // The server's own certificate, whose subject is not its issuer's.
    const auto& leaf = issued.identity.chainDER[0];
    const std::string leafBytes(reinterpret_cast<const char*>(leaf.bytes()), leaf.size());
    at = leaf.bytes();
    X509* leafDecoded = d2i_X509(nullptr, &at, static_cast<long>(leaf.size()));
    ASSERT_TRUE(leafDecoded);
    EXPECT_EQ(SystemRoots::subjectHashOfDER(leafBytes), X509_subject_name_hash(leafDecoded));
    EXPECT_NE(SystemRoots::subjectHashOfDER(leafBytes), SystemRoots::subjectHashOfDER(bytes));
    X509_free(decoded);
    X509_free(leafDecoded);
    for (size_t cut : {size_t{0}, size_t{1}, bytes.size() / 4, bytes.size() / 2})
        EXPECT_FALSE(SystemRoots::subjectHashOfDER(bytes.substr(0, cut))) << "cut at " << cut;
    std::string lengthened = bytes;
    lengthened[1] = static_cast<char>(0x80);  // an indefinite length: no DER
    EXPECT_FALSE(SystemRoots::subjectHashOfDER(lengthened));
}

}  // namespace
