#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/program_end.h"
#include "console/scripted_console.h"
#include "settings/settings_test_support.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::ExampleSettings;
using testing::ExpectSameSettings;
using testing::ReadFile;
using testing::TempWorkDir;

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Reads the current directory, which the live TempWorkDir provides. Comparing the whole list makes
// a temporary file left behind by a save show up as an extra name.
std::vector<std::string> DirectoryEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names.push_back(e.path().filename().string());
    }
    // directory_iterator gives its entries in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

// The example's file, worked out by hand: codes 4 (one zero), 5 (256), 7 (33), 8 (8), 9 (4)
// and 14 (2).
std::string ExampleFile() {
    // These are the lowest six values free for codes: 1, 2, 3, 6, 11 and 12 occur as data, and the
    // line end bytes 10 and 13 are passed over.
    std::string f = Bytes({4, 5, 7, 8, 9, 14});
    f += Bytes({6}) + "@1.5.1";
    // Position 13 is the unused seventh character of the tag, 15 the append flag, 16 the
    // perspective, and 17 and 18 hold reports = 3, low byte first.
    f += Bytes({4, 1, 4, 2, 3, 4});                              // positions 13 to 18
    // A name field is a length byte and 63 characters padded with zeros: 63 - 11 = 52 = 33 + 8 + 8
    // + 2 + 1.
    f += Bytes({11}) + "LinesZ8.txt" + Bytes({7, 8, 8, 14, 4});  // 52 zeros
    f += Bytes({12}) + "LineRpt1.txt" + Bytes({7, 8, 8, 14});    // 51 zeros
    // A run may cross fields: the 51 padding zeros and the 64 of the empty reserved name make 115
    // = 3 * 33 + 2 * 8.
    f += Bytes({12}) + "LineRpt2.txt" + Bytes({7, 7, 7, 8, 8});  // 51 + 64 zeros
    f += Bytes({11}) + "LinesZ8.txt" + Bytes({7, 8, 8, 14, 4});  // slot 1
    f += Bytes({11}) + "Trial01.txt" + Bytes({7, 8, 8, 14, 4});  // slot 2
    // 52 padding zeros and seven empty slots of 64 make 500 = 256 + 7 * 33 + 8 + 4 + 1. The run
    // ends at position 914, so position 915 is not part of the line.
    f += Bytes({11}) + "Trial02.txt" + Bytes({5, 7, 7, 7, 7, 7, 7, 7, 8, 9, 4});  // 500 zeros
    f += "\r\n";
    return f;
}

TEST(SettingsImage, FieldsStandAtTheirPositions) {
    SettingsRecord s = ExampleSettings();
    s.reports = -2;
    s.appendReports = 1;
    s.searchFiles[9] = "Z";
    SettingsImage image = ToImage(s);
    const std::pair<std::size_t, int> bytes[] = {
        {6, 6},    {7, '@'},       {14, 1},           {15, 1},
        {16, 2},   {17, 0xFE},     {18, 0xFF},        {19, 11},
        {20, 'L'}, {83, 12},       {147, 12},         {211, 0},
        {275, 11}, {275 + 64, 11}, {275 + 9 * 64, 1}, {276 + 9 * 64, 'Z'},
        {915, 0},
    };
    for (const auto& [at, value] : bytes) EXPECT_EQ(image[at], value) << "position " << at;
    SettingsRecord back;
    FromImage(image, back);
    ExpectSameSettings(back, s);
}

// The run's settings take what the run has always used of the record: the slots up to the
// first empty one, the two report bits, the perspective byte as it is (a damaged file's 7
// takes no departure), any append byte but 0.
TEST(SettingsRecord, GivesTheRunItsSettings) {
    SettingsRecord record;
    record.lineKeyFile = "Key.txt";
    record.searchFiles = {"A.pgn", "B.pgn", "", "C.pgn"};
    record.perspective = 7;
    record.reports = static_cast<int16_t>(0x7FF0 | kTabbedReportBit);
    record.appendReports = 5;
    record.includeKeyInSearch = 1;
    record.lineReportFile = "L.txt";
    record.tabbedReportFile = "T.txt";
    const Settings settings = ToSettings(record);
    EXPECT_EQ(settings.lineKeyFile, "Key.txt");
    EXPECT_FALSE(settings.keyText);
    EXPECT_EQ(settings.searchFiles, (std::vector<std::string>{"A.pgn", "B.pgn"}));
    EXPECT_EQ(static_cast<int>(settings.perspective), 7);
    EXPECT_FALSE(settings.reports.line);
    EXPECT_TRUE(settings.reports.tabbed);
    EXPECT_TRUE(settings.appendReports);
    EXPECT_TRUE(settings.searchesKeyFile);
    EXPECT_EQ(settings.lineReportFile, "L.txt");
    EXPECT_EQ(settings.tabbedReportFile, "T.txt");
    EXPECT_FALSE(settings.lineReportToStandardOutput || settings.tabbedReportToStandardOutput);
}

TEST(SettingsFile, TheWorkedExampleComesOutByteForByte) {
    SettingsImage image = ToImage(ExampleSettings());
    std::optional<std::string> line = EncodeSettings(image);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line + "\r\n", ExampleFile());
    EXPECT_EQ(ExampleFile().size(), 130u);

    TempWorkDir dir;
    SaveSettings(ExampleSettings());
    EXPECT_EQ(ReadFile("KORVA.Ini"), ExampleFile());
    SettingsRecord loaded;
    EXPECT_TRUE(LoadSettings(loaded));
    ExpectSameSettings(loaded, ExampleSettings());
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KORVA.Ini"});
}

TEST(SettingsFile, RunsOfZerosCompressLongestFirst) {
    // A 63-character tabbed report name, an empty reserved name and a filled slot 1: exactly
    // 64 zero bytes between them, written as the 33-code, three 8-codes, the 4-code, the
    // 2-code and one zero code.
    SettingsRecord s;
    SetDefaultSettings(s);
    s.tabbedReportFile = std::string(63, 'T');
    SettingsImage image = ToImage(s);
    std::optional<std::string> line = EncodeSettings(image);
    ASSERT_TRUE(line.has_value());
    const std::string codes = line->substr(0, 6);
    const std::string expected =
        std::string(63, 'T') +
        std::string{codes[2], codes[3], codes[3], codes[3], codes[4], codes[5], codes[0]} +
        Bytes({11}) + "Trial01.txt";
    EXPECT_NE(line->find(expected), std::string::npos);
}

TEST(SettingsFile, DefaultsSaveAndLoadBack) {
    TempWorkDir dir;
    SettingsRecord s;
    SetDefaultSettings(s);
    EXPECT_EQ(s.versionTag, "@1.5.1");
    EXPECT_EQ(s.reports, 3);
    EXPECT_EQ(s.perspective, 0);
    EXPECT_EQ(s.lineKeyFile, "LinesZ8.txt");
    EXPECT_EQ(s.lineReportFile, "LineRpt1.txt");
    EXPECT_EQ(s.tabbedReportFile, "LineRpt2.txt");
    EXPECT_EQ(s.searchFiles[0], "Trial01.txt");
    EXPECT_EQ(s.searchFiles[1], "");
    SaveSettings(s);
    SettingsRecord loaded;
    EXPECT_TRUE(LoadSettings(loaded));
    ExpectSameSettings(loaded, s);
}

TEST(SettingsFile, FullNamesStayWithin860BytesAndLoadBack) {
    TempWorkDir dir;
    SettingsRecord s;
    SetDefaultSettings(s);
    s.perspective = 1;
    s.appendReports = 1;
    s.reports = 0x7FFF;
    // Every field full, using 246 different byte values so that exactly six remain free.
    std::string pool;
    for (int v = 1; v <= 254; ++v) {
        if (v == 10 || v == 13 || (v >= 20 && v < 26)) continue;
        pool.push_back(static_cast<char>(v));
    }
    std::size_t next = 0;
    auto name = [&] {
        std::string n;
        for (int i = 0; i < 63; ++i) n.push_back(pool[next++ % pool.size()]);
        return n;
    };
    s.lineKeyFile = name();
    s.lineReportFile = name();
    s.tabbedReportFile = name();
    for (std::string& slot : s.searchFiles) slot = name();
    SaveSettings(s);
    const std::string file = ReadFile("KORVA.Ini");
    EXPECT_LE(file.size(), 860u);
    EXPECT_EQ(file.substr(0, 6), Bytes({20, 21, 22, 23, 24, 25}));
    SettingsRecord loaded;
    EXPECT_TRUE(LoadSettings(loaded));
    ExpectSameSettings(loaded, s);

    // A reserved name (only a damaged file could bring one) would make the file too long to
    // be read back: it is written empty.
    s.reservedFile = name();
    SaveSettings(s);
    EXPECT_LE(ReadFile("KORVA.Ini").size(), 860u);
    EXPECT_TRUE(LoadSettings(loaded));
    EXPECT_EQ(loaded.reservedFile, "");
    EXPECT_EQ(loaded.searchFiles, s.searchFiles);
}

TEST(SettingsFile, NamesHoldingLineEndBytesLoad) {
    TempWorkDir dir;
    SettingsRecord s = ExampleSettings();
    s.lineKeyFile = "Lines10.tx";        // a length byte of 10: a line feed
    s.searchFiles[3] = "Games1234.pgn";  // 13: a carriage return
    SaveSettings(s);
    const std::string file = ReadFile("KORVA.Ini");
    EXPECT_NE(file.find('\n'), file.size() - 1);
    EXPECT_NE(file.find('\r'), file.size() - 2);
    SettingsRecord loaded;
    EXPECT_TRUE(LoadSettings(loaded));
    ExpectSameSettings(loaded, s);
}

TEST(SettingsFile, LoadCutsWhatAFieldCannotHold) {
    // A damaged but decodable image: a name's length byte beyond the field's width, and
    // characters beyond a text's length.
    SettingsImage image = ToImage(ExampleSettings());
    image[19] = 200;
    image[83 + 13] = 'X';
    image[13] = 'Q';
    SettingsImage work = image;
    std::optional<std::string> line = EncodeSettings(work);
    ASSERT_TRUE(line.has_value());
    TempWorkDir dir;
    TempWorkDir::WriteFile("KORVA.Ini", *line + "\r\n");
    SettingsRecord loaded;
    EXPECT_TRUE(LoadSettings(loaded));
    EXPECT_EQ(loaded.lineKeyFile.size(), 63u);
    EXPECT_EQ(loaded.lineKeyFile.substr(0, 11), "LinesZ8.txt");
    EXPECT_EQ(loaded.lineReportFile, "LineRpt1.txt");
    EXPECT_EQ(loaded.versionTag, "@1.5.1");
    SettingsImage clean = ToImage(loaded);
    EXPECT_EQ(clean[83 + 13], 0);
    EXPECT_EQ(clean[13], 0);
}

struct BadFile {
    const char* what;
    std::string bytes;
};

std::vector<BadFile> BadFiles() {
    const std::string good = ExampleFile();
    const std::string line = good.substr(0, good.size() - 2);
    SettingsRecord other = ExampleSettings();
    other.versionTag = "@1.4.0";
    SettingsImage otherImage = ToImage(other);
    const std::string otherLine = *EncodeSettings(otherImage);
    SettingsRecord longerTag = ExampleSettings();
    longerTag.versionTag = "@1.5.12";
    SettingsImage longerImage = ToImage(longerTag);
    const std::string longerLine = *EncodeSettings(longerImage);
    // Another version whose file name happens to hold this version's tag.
    SettingsRecord hidden = other;
    hidden.searchFiles[5] = "Old@1.5.1.pgn";
    SettingsImage hiddenImage = ToImage(hidden);
    const std::string hiddenLine = *EncodeSettings(hiddenImage);
    std::string tooLong = good;
    tooLong.insert(6, 787, 'x');  // 917 bytes
    return {
        {"empty", ""},
        {"one byte", "\n"},
        {"only a line end", "\r\n"},
        {"the codes alone", line.substr(0, 6) + "\r\n"},
        {"cut short", line.substr(0, 100) + "\r\n"},
        {"one byte missing in the middle", line.substr(0, 40) + line.substr(41) + "\r\n"},
        {"without its line end", line},
        {"one byte too many", line.substr(0, 60) + "x" + line.substr(60) + "\r\n"},
        {"another version", otherLine + "\r\n"},
        {"a version that only begins like this one", longerLine + "\r\n"},
        {"another version naming this one in a file name", hiddenLine + "\r\n"},
        {"a zero byte early", line.substr(0, 30) + std::string(1, '\0') + line.substr(30) + "\r\n"},
        {"run codes that expand far past the record",
         line.substr(0, 6) + "@1.5.1" + std::string(700, line[1]) + "\r\n"},
        {"a run code equal to the zero code",
         std::string{line[0], line[1], line[2], line[3], line[4], line[0]} + line.substr(6) +
             "\r\n"},
        {"longer than 916 bytes", tooLong},
        {"2000 bytes", std::string(2000, 'a')},
    };
}

TEST(SettingsFile, BadFilesAreObsolete) {
    for (const BadFile& bad : BadFiles()) {
        TempWorkDir dir;
        TempWorkDir::WriteFile("KORVA.Ini", bad.bytes);
        SettingsRecord s;
        s.lineKeyFile = "untouched";
        EXPECT_FALSE(LoadSettings(s)) << bad.what;
        EXPECT_EQ(s.lineKeyFile, "untouched") << bad.what;
        EXPECT_EQ(s.versionTag, "") << bad.what;
    }
}

TEST(SettingsFile, MissingOrUnreadableFileGivesFalse) {
    TempWorkDir dir;
    SettingsRecord s;
    EXPECT_FALSE(LoadSettings(s));
    std::filesystem::create_directory("KORVA.Ini");
    EXPECT_FALSE(LoadSettings(s));
}

TEST(SettingsFile, EverySingleByteFlipLoadsOrIsObsolete) {
    const std::string good = ExampleFile();
    const std::string line = good.substr(0, good.size() - 2);
    int decodedCount = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        for (int mask = 1; mask < 256; ++mask) {
            std::string flipped = line;
            flipped[at] = static_cast<char>(flipped[at] ^ mask);
            SettingsRecord s;
            if (DecodeSettings(flipped, s)) {
                ++decodedCount;
                EXPECT_LE(s.versionTag.size(), 7u);
                EXPECT_LE(s.lineKeyFile.size(), 63u);
            }
        }
    }
    EXPECT_GT(decodedCount, 0);
    // Through the file, with every position of the file flipped (the line end included).
    TempWorkDir dir;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (int mask : {0x01, 0x80, 0xFF}) {
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ mask);
            TempWorkDir::WriteFile("KORVA.Ini", flipped);
            SettingsRecord s;
            if (LoadSettings(s)) {
                EXPECT_EQ(s.versionTag, "@1.5.1");
                for (const std::string& slot : s.searchFiles) EXPECT_LE(slot.size(), 63u);
            }
        }
    }
}

TEST(SettingsFile, FewerThanSixFreeValuesNeverWriteAWrongFile) {
    TempWorkDir dir;
    SettingsRecord s;
    SetDefaultSettings(s);
    // Every value from 1 to 254 but 10, 13, 40, 41 and 42 in use: three codes remain.
    std::string all;
    for (int v = 1; v <= 254; ++v) {
        if (v == 10 || v == 13 || v == 40 || v == 41 || v == 42) continue;
        all.push_back(static_cast<char>(v));
    }
    s.lineKeyFile = all.substr(0, 63);
    s.lineReportFile = all.substr(63, 63);
    s.tabbedReportFile = all.substr(126, 63);
    s.searchFiles[0] = all.substr(189);
    SaveSettings(s);
    SettingsRecord loaded;
    ASSERT_TRUE(LoadSettings(loaded));
    ExpectSameSettings(loaded, s);

    // With 255 in a name as well, the missing codes' stand-in would be read as a run code: the
    // old file stays.
    SettingsRecord with255 = s;
    with255.searchFiles[1] = std::string(1, static_cast<char>(255));
    SaveSettings(with255);
    SettingsRecord again;
    ASSERT_TRUE(LoadSettings(again));
    ExpectSameSettings(again, s);

    // No free value at all: nothing to encode with.
    SettingsImage image{};
    for (std::size_t i = 6; i < 915; ++i) image[i] = static_cast<uint8_t>(1 + i % 254);
    EXPECT_FALSE(EncodeSettings(image).has_value());
}

TEST(SettingsFile, SaveReplacesTheOldFileAndLeavesNoTemporaryFile) {
    TempWorkDir dir;
    // Longer than the new 130 bytes, so an old tail left behind would show.
    TempWorkDir::WriteFile("KORVA.Ini", std::string(3000, 'z'));
    SaveSettings(ExampleSettings());
    EXPECT_EQ(ReadFile("KORVA.Ini"), ExampleFile());
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KORVA.Ini"});
}

TEST(SettingsFile, AFailedWriteKeepsTheOldFile) {
    TempWorkDir dir;
    SaveSettings(ExampleSettings());
    SettingsRecord changed = ExampleSettings();
    changed.perspective = 0;
    changed.searchFiles[5] = std::string(63, 'n');
    // Files may not grow past 20 bytes while saving: the write fails part way through.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 20;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptedConsole console;
    ConsoleBinding binding(console);
    const int code = SaveSettings(changed);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(ReadFile("KORVA.Ini"), ExampleFile());
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KORVA.Ini"});
}

// A folder named KORVA.Ini reads as a missing file and cannot be saved (EISDIR).
TEST(SettingsFile, AFileThatCannotBeReplacedIsLeftAlone) {
    TempWorkDir dir;
    std::filesystem::create_directory("KORVA.Ini");
    TempWorkDir::WriteFile("KORVA.Ini/keep");
    SettingsRecord loaded;
    EXPECT_FALSE(LoadSettings(loaded));
    EXPECT_EQ(SaveSettings(ExampleSettings()), EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory("KORVA.Ini"));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KORVA.Ini"});
}

// KORVA.Ini linked to a device keeps no settings and the device stays; linked to a pipe with
// no reader, the save fails at once (ENXIO) rather than waiting, and the pipe stays. Neither
// is read (as a missing file), nor waited on.
TEST(SettingsFile, ALinkToADeviceOrAPipeIsNeverReplaced) {
    TempWorkDir dir;
    ASSERT_EQ(mkfifo("Pipe", 0600), 0);
    SettingsRecord loaded;
    for (const auto& [target, code] :
         {std::pair<const char*, int>{"/dev/null", 0}, {"Pipe", ENXIO}}) {
        std::filesystem::remove("KORVA.Ini");
        std::filesystem::create_symlink(target, "KORVA.Ini");
        EXPECT_FALSE(LoadSettings(loaded)) << target;
        EXPECT_EQ(SaveSettings(ExampleSettings()), code) << target;
        EXPECT_TRUE(std::filesystem::is_symlink("KORVA.Ini"));
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_fifo("Pipe"));
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"KORVA.Ini", "Pipe"}));
}

}  // namespace
}  // namespace korva
