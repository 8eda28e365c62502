#pragma once
// What the report tests share: a fresh directory per test for the report files, a run's
// result built from hand-made entries (the keys are numbers chosen by each test).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_result.h"

namespace korva::test {

class ReportFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "korva-reports-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

// One entry as the reports see it: an indexed game with its match depth and, when its text
// is not empty, the variation it survived as.
struct EntrySpec {
    EntrySpec(std::string text, int64_t total = 1, int64_t exact = 1, int32_t depth = 0,
              std::vector<uint16_t> keyList = {}, int32_t replayed = -1)
        : moveText(std::move(text)),
          totalCount(total),
          exactCount(exact),
          matchDepth(depth),
          keys(std::move(keyList)),
          halfmoves(replayed) {}
    std::string moveText;
    int64_t totalCount;
    int64_t exactCount;
    int32_t matchDepth;
    std::vector<uint16_t> keys;  // the key after halfmove 1, 2, ...
    int32_t halfmoves;           // -1: as many as there are keys
};

// Adds the entry as the next game; keyEntry marks its variation as the key line's own.
inline void AddEntry(RunResult& result, const EntrySpec& spec, bool keyEntry = false) {
    GameEntry entry;
    entry.moveText = spec.moveText;
    entry.positionKeys.assign(1, 0);  // element 0 is unused
    entry.positionKeys.insert(entry.positionKeys.end(), spec.keys.begin(), spec.keys.end());
    entry.halfmoves = spec.halfmoves >= 0 ? spec.halfmoves : static_cast<int32_t>(spec.keys.size());
    result.games.addGame(entry);
    result.matches.depths.push_back(spec.matchDepth);
    if (spec.moveText.empty()) return;
    if (keyEntry) result.variations.keyEntry = result.variations.entries.size();
    result.variations.entries.push_back(Variation{spec.moveText,
                                                  result.games.count(),
                                                  spec.matchDepth,
                                                  spec.totalCount,
                                                  spec.exactCount,
                                                  {}});
}

// The games and variations of the entries, in order; keyEntry is the position (from 1) of
// the key line's own entry among them, 0 for none.
inline void SetEntries(RunResult& result, std::initializer_list<EntrySpec> specs,
                       std::size_t keyEntry = 0) {
    result.games = {};
    result.matches = {};
    result.variations = {};
    std::size_t at = 0;
    for (const EntrySpec& spec : specs) AddEntry(result, spec, ++at == keyEntry);
}

// The variations' largest counts, as the merge would have left them.
inline void SetMaxCounts(RunResult& result, int64_t maxTotal, int64_t maxExact) {
    result.variations.maxTotalCount = maxTotal;
    result.variations.maxExactCount = maxExact;
}

}  // namespace korva::test
