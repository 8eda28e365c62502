#pragma once
// What the report tests share: a fresh directory per test for the report files, a game
// table built from hand-made entries (the keys are numbers chosen by each test).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/game_table.h"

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

// One entry as the reports see it.
struct EntrySpec {
    EntrySpec(std::string text, int16_t total = 1, int16_t exact = 1, int16_t depth = 0,
              std::vector<uint16_t> keyList = {}, int16_t replayed = -1)
        : moveText(std::move(text)),
          totalCount(total),
          exactCount(exact),
          matchDepth(depth),
          keys(std::move(keyList)),
          halfmoves(replayed) {}
    std::string moveText;
    int16_t totalCount;
    int16_t exactCount;
    int16_t matchDepth;
    std::vector<uint16_t> keys;  // the key after halfmove 1, 2, ...
    int16_t halfmoves;           // -1: as many as there are keys
};

inline void AddEntry(GameTable& table, const EntrySpec& spec) {
    auto entry = std::make_unique<GameEntry>();
    entry->moveText = spec.moveText;
    entry->totalCount = spec.totalCount;
    entry->exactCount = spec.exactCount;
    entry->matchDepth = spec.matchDepth;
    entry->positionKeys.assign(1, 0);  // element 0 is unused
    entry->positionKeys.insert(entry->positionKeys.end(), spec.keys.begin(), spec.keys.end());
    entry->halfmoves =
        spec.halfmoves >= 0 ? spec.halfmoves : static_cast<int16_t>(spec.keys.size());
    table.games.push_back(std::move(entry));
}

inline void SetEntries(GameTable& table, std::initializer_list<EntrySpec> specs) {
    table.games.clear();
    for (const EntrySpec& spec : specs) AddEntry(table, spec);
}

}  // namespace korva::test
