// The demo of `make run` as it is shipped: its settings name its files, one collection is read
// compressed, and the run goes through to " Done... ".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "settings/settings_file.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

TEST(Demo, RunsOnItsBundledFiles) {
    e2e::TempDir dir;
    const fs::path demo = fs::path(KORVA_SOURCE_DIR) / "demo";
    for (const auto& entry : fs::directory_iterator(demo)) {
        const std::string name = entry.path().filename().string();
        // The default settings go in under the name the program reads. A settings file or report
        // already lying in the demo folder is left out: directory order is unspecified, so such a
        // settings file could replace the shipped one, and an old report could pass for this
        // run's.
        if (name == "KORVA.Ini.default") {
            dir.write(kSettingsFileName, testing::ReadFile(entry.path()));
        } else if (name.find("LineRpt") == std::string::npos && name != kSettingsFileName) {
            dir.write(name, testing::ReadFile(entry.path()));
        }
    }
    // The first line end accepts the settings menu as it stands; the second is there for the run
    // after it.
    const e2e::RunResult result = e2e::RunProgramIn(dir, "\n\n");
    const std::string run = e2e::AfterSettingsMenu(result.output);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(run.find("\n Loading games from Sample1.pgn\n Indexing 300 games\n"),
              std::string::npos)
        << run;
    EXPECT_NE(run.find("\n Loading games from Sample2-rich.pgn.gz\n Indexing 300 games\n"),
              std::string::npos)
        << run;
    // The plain and the compressed collection count together: 300 + 300.
    EXPECT_NE(run.find("\n 600 games indexed\n"), std::string::npos) << run;
    EXPECT_TRUE(run.ends_with("\n Done... ")) << run;
    const std::string lineReport = dir.read("LineRpt1.txt");
    // No report was copied in, so this text can only come from this run. Only its start is
    // compared.
    EXPECT_TRUE(lineReport.starts_with("\n 1   {204*1} 1.e4 c5 Nf3 d6 d4 Nf6 Nc3 cxd4 Nxd4 *\n"))
        << lineReport;
}

}  // namespace
}  // namespace korva
