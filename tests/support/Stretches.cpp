/*
 * Builds the item lists a split suite covers and checks its stretches against them. `pairsOf`
 * forms every "first second" combination, `eachTakenOnce` counts each item's appearances across
 * all stretches and reports every kind of mismatch at once, and `testsOf` reads GoogleTest's
 * registry for a suite's test count.
 */
#include "tests/support/Stretches.h"

#include <map>
#include <set>

namespace testsupport {

std::vector<std::string> pairsOf(const std::vector<std::string>& firsts,
                                 const std::vector<std::string>& seconds) {
    std::vector<std::string> pairs;
    // Firsts vary slowest: {"a","b"} with {"x","y"} gives "a x", "a y", "b x", "b y"; an empty
    // list on either side gives none.
    for (const auto& first : firsts)
        for (const auto& second : seconds) pairs.push_back(first + " " + second);
    return pairs;
}

::testing::AssertionResult eachTakenOnce(const std::vector<std::vector<std::string>>& stretches,
                                         const std::vector<std::string>& all) {
    // As a set, an item listed twice in `all` still needs taking only once.
    const std::set<std::string> wanted(all.begin(), all.end());
    std::map<std::string, size_t> takes;
    std::vector<size_t> empty;
    for (size_t index = 0; index < stretches.size(); ++index) {
        if (stretches[index].empty()) empty.push_back(index);
        // An item repeated inside one stretch counts twice, just as one shared by two stretches
        // does.
        for (const auto& item : stretches[index]) ++takes[item];
    }
    std::vector<std::string> missing, twice, foreign;
    for (const auto& item : wanted)
        if (!takes.count(item)) missing.push_back(item);
    for (const auto& [item, count] : takes) {
        if (!wanted.count(item)) foreign.push_back(item);
        if (count > 1) twice.push_back(item);
    }
    // An empty `all` fails even when every stretch is empty too.
    if (missing.empty() && twice.empty() && foreign.empty() && empty.empty() && !wanted.empty())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << stretches.size() << " stretches of " << wanted.size() << " items";
    if (!missing.empty()) failure << "; taken by none: " << ::testing::PrintToString(missing);
    if (!twice.empty()) failure << "; taken more than once: " << ::testing::PrintToString(twice);
    if (!foreign.empty()) failure << "; not the suite's: " << ::testing::PrintToString(foreign);
    if (!empty.empty()) failure << "; stretches taking nothing: " << ::testing::PrintToString(empty);
    if (wanted.empty()) failure << "; nothing to take";
    return failure;
}

size_t testsOf(const std::string& suite) {
    const auto& tests = *::testing::UnitTest::GetInstance();
    for (int index = 0; index < tests.total_test_suite_count(); ++index)
        if (tests.GetTestSuite(index)->name() == suite)
            return static_cast<size_t>(tests.GetTestSuite(index)->total_test_count());
    // No suite of that name gives 0.
    return 0;
}

}  // namespace testsupport
