#pragma once

// A suite that would run too long as one test runs as several, which ctest runs side by side, each over
// its own stretch of what the suite covers (scenes, languages, pairs of both): stretch `index` of `count`
// takes every count-th item, starting from the index-th. Such a suite takes its stretches from here, and
// a test beside it checks with `eachTakenOnce` that they take, together, every item the suite covers
// once: a stretch that lost an item would pass, and so would every other, while the item went unchecked.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

template <class Item>
std::vector<Item> stretchOf(const std::vector<Item>& items, size_t count, size_t index) {
    std::vector<Item> taken;
    for (size_t at = index; at < items.size(); at += count) taken.push_back(items[at]);
    return taken;
}

// Every pair of an item of `firsts` with one of `seconds`, as "first second": what a suite split over two
// lists at once covers.
std::vector<std::string> pairsOf(const std::vector<std::string>& firsts,
                                 const std::vector<std::string>& seconds);

// Passes when the stretches together take every item of `all` exactly once, and nothing else, and none
// takes nothing (its test would pass having checked nothing); otherwise fails naming what is missing,
// taken twice, not among `all`, or the empty stretches.
::testing::AssertionResult eachTakenOnce(const std::vector<std::vector<std::string>>& stretches,
                                         const std::vector<std::string>& all);

// How many tests GoogleTest made of a parameterised suite, by its instantiated name ("Prefix/Suite"):
// one a stretch, when every stretch is instantiated.
size_t testsOf(const std::string& suite);

}  // namespace testsupport
