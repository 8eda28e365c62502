#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/run_driver.h"
#include "run/run_cases.h"
#include "run/run_test_support.h"
#include "settings/settings_file.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::ReadFile;
using testing::TempWorkDir;

std::string Fixture(const std::string& name) {
    return ReadFile(std::string(KORVA_FIXTURES) + "/run/" + name);
}

// The worked example: the key line 1.e4 e5 2.Nf3 Nc6 over five games, one of them a
// transposition, written as JSON and as the map beside the reports.
struct ResultRun {
    TempWorkDir dir;
    Settings settings;
    ScriptedConsole console{{""}};
    int exitCode = 0;

    explicit ResultRun(const std::string& key = "Key4.txt") {
        TempWorkDir::WriteFile("Key4.txt", Fixture("Key4.txt"));
        TempWorkDir::WriteFile("Worked.txt", Fixture("Worked.txt"));
        settings = ToSettings(testing::RunSettings(key, {"Worked.txt"}));
    }
    void run(const ResultOutputs& outputs) {
        ConsoleBinding binding(console);
        exitCode =
            testing::ExitCodeOf([&] { RunWithSettings(console, settings, RunRules{}, outputs); });
    }
};

TEST(ResultOutputs, WrittenAfterTheReportsEachWithItsLine) {
    ResultRun r;
    r.run({"result.json", "map.html", {}});
    EXPECT_EQ(r.exitCode, 0);
    const std::string& out = r.console.output();
    const std::string tail =
        " Analysis file LineRpt2.txt created\n\n JSON file result.json created\n\n"
        " Map file map.html created\n\n Done... ";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);

    const std::string json = ReadFile("result.json");
    const nlohmann::json data = nlohmann::json::parse(json);
    EXPECT_EQ(data["key"]["file"], "Key4.txt");
    EXPECT_EQ(data["key"]["halfmoves"], 4);
    ASSERT_EQ(data["files"].size(), 1u);
    EXPECT_EQ(data["files"][0]["games_read"], 5);
    EXPECT_EQ(data["files"][0]["games_indexed"], 5);
    EXPECT_EQ(data["totals"]["games_matched"], 4);
    EXPECT_EQ(data["totals"]["games_at_line_end"], 2);
    // The Line report's two entries, in its order, with the results of their games.
    ASSERT_EQ(data["variations"].size(), 2u);
    EXPECT_EQ(data["variations"][0]["moves"], nlohmann::json({"Nf3", "Nc6", "e4", "e5"}));
    EXPECT_EQ(data["variations"][0]["results"]["draw"], 1);
    EXPECT_EQ(data["variations"][1]["total"], 3);
    EXPECT_EQ(data["variations"][1]["key_entry"], true);

    // The page holds the JSON byte for byte.
    const std::string page = ReadFile("map.html");
    const std::string open = "<script type=\"application/json\" id=\"korva-result\">";
    const std::size_t at = page.find(open);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(page.substr(at + open.size(), json.size()), json);
}

// The summary is computed for the result alone, with no console line of its own; the
// notices of a file are kept for it, one string each.
TEST(ResultOutputs, TheSummaryAndTheNoticesWithoutTheTabbedReport) {
    ResultRun r;
    r.settings.reports.tabbed = false;
    TempWorkDir::WriteFile("Worked.txt", Fixture("Worked.txt") + "\n[Event \"x\"]\n\nabc *\n");
    r.console = ScriptedConsole({"", ""});
    r.run({"result.json", "", {}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.console.output().find("Stop recs"), std::string::npos);
    const nlohmann::json data = nlohmann::json::parse(ReadFile("result.json"));
    EXPECT_EQ(data["summary"].size(), 2u);
    EXPECT_EQ(data["files"][0]["games_read"], 6);
    EXPECT_EQ(data["files"][0]["left_out"]["no_moves"], 1);
    ASSERT_EQ(data["files"][0]["notices"].size(), 1u);
    EXPECT_EQ(data["files"][0]["notices"][0],
              "Error in game text at or about Line 24, Game 5 or 6 Move 1 not found");
    EXPECT_FALSE(std::filesystem::exists("map.html"));
}

// A run that ends early writes no result; one that cannot be written ends the program with
// the report's message and leaves nothing behind.
TEST(ResultOutputs, OnlyARunThatReachesItsEndWritesThem) {
    ResultRun failed("Missing.txt");
    failed.run({"result.json", "map.html", {}});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists("result.json"));
    EXPECT_FALSE(std::filesystem::exists("map.html"));

    ResultRun unwritable;
    unwritable.run({"no/such/folder/result.json", "map.html", {}});
    EXPECT_NE(unwritable.exitCode, 0);
    EXPECT_NE(unwritable.console.output().find("no/such/folder/result.json"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("map.html"));
}

}  // namespace
}  // namespace korva
