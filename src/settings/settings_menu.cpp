/*
 * Lets the user change the settings record through a numbered console menu, then saves it. The
 * record comes from the settings file or, when that cannot be loaded, from the first-time setup.
 * Each round closes gaps in the search slots, shows the record, reads one answer and edits the one
 * item chosen. Rounds repeat until Enter alone accepts the record, and saving comes after that, so
 * quitting from the menu drops the changes made in it.
 */
#include "settings/settings_menu.h"

#include <string>

#include "console/console.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/text_util.h"
#include "settings/dialogue.h"
#include "settings/first_time_setup.h"
#include "settings/settings_file.h"

namespace korva {

namespace {

constexpr std::size_t kItemAnswerChars = 255;
constexpr int kFirstSearchItem = 6;
const std::string kItemIndent(15, ' ');

// Closes up the search slots so that the filled ones come first, in their order.
void CompactSearchFiles(SettingsRecord& settings) {
    // Each pass moves a name down by one slot for every gap before it, so passes repeat until one
    // moves nothing. Slots "", "", A, B become "", A, B, "" after the first pass and A, B, "", ""
    // after the second; a third finds nothing to do.
    bool moved = true;
    while (moved) {
        moved = false;
        for (std::size_t k = 0; k + 1 < std::size_t{kSearchSlots}; ++k) {
            if (settings.searchFiles[k].empty() && !settings.searchFiles[k + 1].empty()) {
                settings.searchFiles[k] = std::move(settings.searchFiles[k + 1]);
                // A moved-from string has an unspecified value, so it is cleared to make the slot
                // count as empty.
                settings.searchFiles[k + 1].clear();
                moved = true;
            }
        }
    }
}

// Counts up to the first empty slot, which is the number of all filled slots only once
// CompactSearchFiles has run.
int FilledSlots(const SettingsRecord& settings) {
    std::size_t n = 0;
    while (n < std::size_t{kSearchSlots} && !settings.searchFiles[n].empty()) ++n;
    return static_cast<int>(n);
}

// Pads to two characters so that the colons of items 6 to 9 line up with those of 10 and above.
std::string ItemNumber(int item) {
    std::string text = std::to_string(item);
    return text.size() < 2 ? " " + text : text;
}

void ShowMenu(Console& console, const SettingsRecord& settings, int filled) {
    console.writeLine();
    console.writeLine("   ( To clear a Search file, enter a single * )");
    console.writeLine();
    console.writeLine(" Enter an item number you want changed, else press Enter.");
    console.writeLine();
    console.writeLine(kItemIndent + "Perspective     1 : " + PerspectiveName(settings.perspective));
    console.writeLine(kItemIndent + "Reports         2 : " + ReportsText(settings));
    console.writeLine(kItemIndent + "Line file       3 : " + Printable(settings.lineKeyFile));
    console.writeLine(kItemIndent + "Line report     4 : " + Printable(settings.lineReportFile));
    console.writeLine(kItemIndent + "Tabbed report   5 : " + Printable(settings.tabbedReportFile));
    console.writeLine();
    for (int k = 0; k < filled; ++k) {
        console.writeLine(kItemIndent + "Search file    " + ItemNumber(kFirstSearchItem + k) +
                          " : " + Printable(settings.searchFiles[static_cast<std::size_t>(k)]));
    }
    // Offers the first free slot as a blank item: with two files the list shows 6 and 7 filled and
    // 8 empty. When every slot is filled there is none to offer.
    if (filled < kSearchSlots) {
        console.writeLine(kItemIndent + "Search file    " + ItemNumber(kFirstSearchItem + filled) +
                          " :");
    }
}

// An item number out of range: try again, or quit, perhaps deleting KORVA.Ini first.
bool HandleInvalidItem(Console& console, int highest) {
    console.writeLine();
    console.writeLine(" Number must be from 1 to " + std::to_string(highest));
    console.writeLine();
    WritePrompt(console, " Try again? y/n > ");
    if (AskYesNo(console)) return true;
    console.writeLine();
    WritePrompt(console, " Quit? y/n > ");
    if (!AskYesNo(console)) return true;
    console.writeLine();
    WritePrompt(console, std::string(" Clear ") + kSettingsFileName + "? y/n > ");
    // Control must not come back from QuitProgram, since no value is returned after it.
    if (AskYesNo(console)) DeleteFile(kSettingsFileName);
    QuitProgram();
}

void ChangePerspective(Console& console, SettingsRecord& settings) {
    const std::string answer = ReadSettingsAnswer(console, " W=White / B=Black / 2=Both > ");
    settings.perspective = PerspectiveFromAnswer(answer).value_or(kPerspectiveBoth);
}

void ChangeReports(Console& console, SettingsRecord& settings) {
    const std::string answer = ReadSettingsAnswer(console, " L=Line / T=Tabbed / B=Both > ");
    // Enter alone keeps the chosen reports, yet the append question below is still asked. Any
    // first letter other than T or L selects both reports.
    if (!answer.empty()) {
        if (answer[0] == 'T' || answer[0] == 't') {
            settings.reports = kTabbedReportBit;
        } else if (answer[0] == 'L' || answer[0] == 'l') {
            settings.reports = kLineReportBit;
        } else {
            settings.reports = kLineReportBit | kTabbedReportBit;
        }
    }
    console.writeLine();
    WritePrompt(console, " Append? y/n > ");
    settings.appendReports = AskYesNo(console) ? 1 : 0;
}

// The Line file and the two report files cannot be cleared: "*" there is an error.
void MarkIfCleared(Console& console, std::string& name) {
    if (name == "*") {
        Beep(console);
        name.assign("ERROR", 5);
    }
}

void ChangeLineKeyFile(Console& console, SettingsRecord& settings) {
    bool changed = false;
    // Asks again until FilePrompt reports success; the changed flag is not used here.
    while (!FilePrompt(console, "Line file", settings.lineKeyFile, changed)) {
    }
    MarkIfCleared(console, settings.lineKeyFile);
}

// Report files are written, not read, so they get no existence check. An empty name counts
// as "*", as it does in the file prompt.
void ChangeReportFile(Console& console, std::string_view label, std::string& name) {
    CollapseIfNeeded(name);
    EditField(console, label, name);
    // Must come before MarkIfCleared, which recognises "*" but not an empty name; an emptied
    // report name thus ends up as "ERROR" with a beep.
    if (name.empty()) name.assign(1, '*');
    MarkIfCleared(console, name);
}

void ChangeSearchFile(Console& console, SettingsRecord& settings, int slot,
                      const std::string& answer) {
    std::string& name = settings.searchFiles[static_cast<std::size_t>(slot - 1)];
    // A name typed after the item number is put into the slot before the prompt: "7 games.pgn"
    // offers games.pgn for slot 2, index 1.
    std::string offered = GetWord(answer, 2);
    if (offered.size() > kMaxFileName) offered.resize(kMaxFileName);
    if (!offered.empty()) name = offered;
    bool changed = false;
    while (!FilePrompt(console, "Search file", name, changed)) {
    }
    // This can leave a gap between filled slots, which the next SettingsMenu call closes before
    // the record is saved.
    if (name == "*") name.clear();
}

}  // namespace

std::string PerspectiveName(uint8_t perspective) {
    switch (perspective) {
        case kPerspectiveWhite:
            return "White";
        case kPerspectiveBlack:
            return "Black";
        // Covers 2 and also any other byte, as the record keeps the byte the file held.
        default:
            return "Both";
    }
}

std::string ReportsText(const SettingsRecord& settings) {
    std::string text;
    if (settings.reports & kLineReportBit) text += "Line/";
    if (settings.reports & kTabbedReportBit) text += "Tabbed/";
    // Drops the trailing slash: both bits build "Line/Tabbed/", shown as "Line/Tabbed". With
    // neither bit set the text is empty and there is nothing to drop.
    if (!text.empty()) text.pop_back();
    if (settings.appendReports == 1) text += " (Append)";
    return text;
}

bool SettingsMenu(Console& console, SettingsRecord& settings) {
    CompactSearchFiles(settings);
    const int filled = FilledSlots(settings);
    // Two filled slots give 8, the blank item. With all ten filled, 6 + 10 would name a slot past
    // the end, so the limit is 15; that number has to follow any change to kSearchSlots.
    const int highest = filled < kSearchSlots ? kFirstSearchItem + filled : 15;
    ShowMenu(console, settings, filled);

    console.writeLine();
    WritePrompt(console, std::string(9, ' ') + "Change item number? > ");
    // Looked at as typed: only the item number is taken from its first word.
    const std::string answer = ReadAnswer(console, kItemAnswerChars);
    if (answer.empty()) return false;
    // The whole answer is compared, so "q" followed by more text is treated as an item number
    // instead.
    if (answer == "0" || answer == "Q" || answer == "q") QuitProgram();

    std::string firstWord = GetWord(answer, 1);
    if (firstWord.size() > kMaxFileName) firstWord.resize(kMaxFileName);
    const int32_t item = TextToIntOr0(firstWord);
    if (item < 1 || item > highest) return HandleInvalidItem(console, highest);

    console.writeLine();
    switch (item) {
        case 1:
            ChangePerspective(console, settings);
            break;
        case 2:
            ChangeReports(console, settings);
            break;
        case 3:
            ChangeLineKeyFile(console, settings);
            break;
        case 4:
            ChangeReportFile(console, "Line report", settings.lineReportFile);
            break;
        case 5:
            ChangeReportFile(console, "Tabbed report", settings.tabbedReportFile);
            break;
        default:
            // The range check above leaves 6 to highest here, so the slot runs from 1 to at most
            // kSearchSlots; item 6 is slot 1.
            ChangeSearchFile(console, settings, item - kFirstSearchItem + 1, answer);
            break;
    }
    return true;
}

void LoadOrBuildSettings(Console& console, SettingsRecord& settings) {
    if (!LoadSettings(settings)) RunFirstTimeSetup(console, settings);
    while (SettingsMenu(console, settings)) {
    }
    // A save that fails is told, and the run goes on with the settings as they are.
    if (const int code = SaveSettings(settings); code != 0) {
        console.writeLine(
            " " + std::string(kSettingsFileName) +
            " could not be saved: I/O Result : " + FormatZeroPadded(static_cast<int16_t>(code), 3));
    }
}

}  // namespace korva
