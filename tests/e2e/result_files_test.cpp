// The JSON and the map from the command line: every whole run of the dialogue's table once
// more with --json and --map beside its reports. The reports stay byte for byte the same,
// standard error gains the two files' lines before " Done...", and every JSON written is
// checked against doc/korva-result.schema.json (by tests/browser/validate_json.py, with
// Debian's python3-jsonschema); a run that does not reach its end writes neither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "run/run_cases.h"

namespace korva {
namespace {

using testing::RunCase;

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

TEST(ResultFiles, EveryRunOfTheTableWritesThemBesideItsReports) {
    e2e::TempDir kept;
    std::vector<std::string> written;
    for (const RunCase& c : testing::RunCases()) {
        if (c.needsGapInSlots || !e2e::SearchesAFile(c.settings)) continue;
        SCOPED_TRACE(c.name);
        e2e::TempDir plainDir;
        e2e::TempDir resultDir;
        for (const e2e::TempDir* dir : {&plainDir, &resultDir}) {
            for (const auto& [name, bytes] : c.files) dir->write(name, bytes);
        }
        const std::vector<std::string> plainArgs =
            e2e::WithSearchFiles(e2e::CommandLineOptionsOf(c.settings), c.settings);
        std::vector<std::string> args = e2e::CommandLineOptionsOf(c.settings);
        args.insert(args.end(), {"--json", "result.json", "--map", "map.html"});
        args = e2e::WithSearchFiles(args, c.settings);
        const e2e::RunResult plain = e2e::RunCommandIn(plainDir, plainArgs);
        const e2e::RunResult result = e2e::RunCommandIn(resultDir, args);

        EXPECT_EQ(result.exitCode, plain.exitCode);
        for (const char* name : {"LineRpt1.txt", "LineRpt2.txt"}) {
            EXPECT_EQ(resultDir.read(name), plainDir.read(name)) << name;
        }
        if (plain.exitCode != 0) {
            EXPECT_EQ(result.errors, plain.errors);
            EXPECT_FALSE(resultDir.exists("result.json"));
            EXPECT_FALSE(resultDir.exists("map.html"));
            continue;
        }
        const std::string done = "\n Done...\n";
        ASSERT_TRUE(plain.errors.ends_with(done)) << plain.errors;
        EXPECT_EQ(result.errors, plain.errors.substr(0, plain.errors.size() - done.size()) +
                                     "\n JSON file result.json created\n\n"
                                     " Map file map.html created\n" +
                                     done);
        const std::string json = resultDir.read("result.json");
        EXPECT_NE(resultDir.read("map.html").find(json), std::string::npos)
            << "the page holds the JSON";
        const std::string name = c.name + ".json";
        kept.write(name, json);
        written.push_back(Quoted((kept.path() / name).string()));
    }
    ASSERT_GT(written.size(), 5u);
    std::string command =
        "/usr/bin/python3 " +
        Quoted(std::string(KORVA_SOURCE_DIR) + "/tests/browser/validate_json.py") + " " +
        Quoted(std::string(KORVA_SOURCE_DIR) + "/doc/korva-result.schema.json");
    for (const std::string& file : written) command += " " + file;
    EXPECT_EQ(std::system(command.c_str()), 0) << "a JSON file breaks the schema";
}

// "-" is standard output, written in place, the same bytes as the file; standard output can
// take only one of the outputs.
TEST(ResultFiles, StandardOutputTakesOneOfThem) {
    e2e::TempDir dir;
    dir.write("Key.txt", "1. e4 e5 2. Nf3 *\n");
    dir.write("Games.txt", "1. e4 e5 2. Nf3 Nc6 1-0\n1. e4 c5 0-1\n1. Nf3 e5 2. e4 1/2-1/2\n");
    const e2e::RunResult toFile =
        e2e::RunCommandIn(dir, {"-q", "-k", "Key.txt", "--json", "r.json", "Games.txt"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.errors;
    EXPECT_EQ(toFile.output, "");
    EXPECT_EQ(toFile.errors, "");
    const e2e::RunResult toOutput = e2e::RunCommandIn(
        dir, {"-q", "-k", "Key.txt", "--json", "-", "--map", "m.html", "Games.txt"});
    ASSERT_EQ(toOutput.exitCode, 0) << toOutput.errors;
    EXPECT_EQ(toOutput.output, dir.read("r.json"));
    EXPECT_FALSE(dir.exists("-"));
    const e2e::RunResult page =
        e2e::RunCommandIn(dir, {"-q", "-k", "Key.txt", "--map", "-", "Games.txt"});
    EXPECT_EQ(page.output, dir.read("m.html"));
    const e2e::RunResult both =
        e2e::RunCommandIn(dir, {"-k", "Key.txt", "--json", "-", "--map", "-", "Games.txt"});
    EXPECT_EQ(both.exitCode, 2);
}

// Neither may overwrite an input, a report or the other: a usage error before anything is
// read or written.
TEST(ResultFiles, NeitherOverwritesAnInputOrAnotherOutput) {
    e2e::TempDir dir;
    dir.write("Key.txt", "1. e4 e5 *\n");
    dir.write("Games.txt", "1. e4 e5 2. Nf3 1-0\n");
    const std::vector<std::vector<std::string>> clashes = {
        {"--json", "Games.txt"},
        {"--map", "Key.txt"},
        {"--json", "r.txt", "--map", "r.txt"},
        {"-l", "r.txt", "--map", "./r.txt"},
    };
    for (const std::vector<std::string>& outputs : clashes) {
        std::vector<std::string> args = {"-k", "Key.txt"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        args.push_back("Games.txt");
        const e2e::RunResult run = e2e::RunCommandIn(dir, args);
        EXPECT_EQ(run.exitCode, 2) << outputs[1];
        EXPECT_NE(run.errors.find("is also an input or the other report"), std::string::npos)
            << run.errors;
        EXPECT_EQ(dir.read("Games.txt"), "1. e4 e5 2. Nf3 1-0\n");
        EXPECT_FALSE(dir.exists("r.txt"));
    }
}

}  // namespace
}  // namespace korva
