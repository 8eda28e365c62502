#pragma once
// The record of the worked example of KORVA.Ini, which is also what the first-time setup
// builds when every default is accepted in a folder holding LinesZ8.txt, Trial01.txt and
// Trial02.txt; such a folder; and a field-by-field comparison of two records.

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/temp_work_dir.h"

namespace korva::testing {

// The Line Key file included in the search, both reports, perspective Both.
inline SettingsRecord ExampleSettings() {
    SettingsRecord s;
    s.versionTag = "@1.5.1";
    s.includeKeyInSearch = 1;
    s.appendReports = 0;
    s.perspective = 2;
    s.reports = 3;
    s.lineKeyFile = "LinesZ8.txt";
    s.lineReportFile = "LineRpt1.txt";
    s.tabbedReportFile = "LineRpt2.txt";
    s.searchFiles[0] = "LinesZ8.txt";
    s.searchFiles[1] = "Trial01.txt";
    s.searchFiles[2] = "Trial02.txt";
    return s;
}

// A fresh working folder holding the example's game files.
class ExampleFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"LinesZ8.txt", "Trial01.txt", "Trial02.txt"}) {
            TempWorkDir::WriteFile(name);
        }
    }
    TempWorkDir dir_;
};

inline void ExpectSameSettings(const SettingsRecord& a, const SettingsRecord& b) {
    EXPECT_EQ(a.versionTag, b.versionTag);
    EXPECT_EQ(a.includeKeyInSearch, b.includeKeyInSearch);
    EXPECT_EQ(a.appendReports, b.appendReports);
    EXPECT_EQ(a.perspective, b.perspective);
    EXPECT_EQ(a.reports, b.reports);
    EXPECT_EQ(a.lineKeyFile, b.lineKeyFile);
    EXPECT_EQ(a.lineReportFile, b.lineReportFile);
    EXPECT_EQ(a.tabbedReportFile, b.tabbedReportFile);
    EXPECT_EQ(a.reservedFile, b.reservedFile);
    for (std::size_t k = 0; k < std::size_t{kSearchSlots}; ++k) {
        EXPECT_EQ(a.searchFiles[k], b.searchFiles[k]) << k;
    }
}

}  // namespace korva::testing
