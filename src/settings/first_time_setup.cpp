/*
 * Leads the user through the questions that fill a new settings record and proposes the next name
 * in a numbered series of files. The defaults are set first, because the prompts work on the
 * record's own fields and offer what these hold. The questions then run in a fixed order: the key
 * file's name and the choice to search it decide what the first search slot holds and where the
 * search file questions begin. The record is only filled here, not saved.
 */
#include "settings/first_time_setup.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/text_util.h"
#include "settings/dialogue.h"
#include "settings/settings_file.h"

namespace korva {

namespace {

// The game table's limit, as the user is told it.
constexpr int kGameLimit = 8000;

// Pieces joined into one line of text.
std::string Join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

void WriteLines(Console& console, std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) console.writeLine(line);
}

// An answer the question does not know: its first character is shown and Both is taken.
void WriteBothAssumed(Console& console, std::string_view answer) {
    // The callers pass an answer of at least one character; an empty one has already been taken as
    // a default.
    console.writeLine();
    console.writeLine(Join({" ", answer.substr(0, 1), "?? (both assumed)"}));
}

void AskLineKeyFile(Console& console, SettingsRecord& settings) {
    WriteLines(console,
               {" Line Key file : a string of chess notation to establish the search.",
                "                 Only the first variation in the file will be used.", ""});
    // The name and the flag lie outside the loop, so both carry over when FilePrompt gives false
    // and the question is put again.
    bool changed = false;
    while (!FilePrompt(console, "Line Key file", settings.lineKeyFile, changed)) {
    }
}

void AskIncludeKeyInSearch(Console& console, SettingsRecord& settings) {
    console.writeLine();
    WriteLines(console,
               {" The line must appear in at least one game of the collection of games",
                " being searched. If unsure that this condition will be met, it is",
                " advisable to include the line file as the first file to be searched.", ""});
    // Read directly, not as a yes/no question: "q" means no here.
    std::string answer =
        ReadSettingsAnswer(console, " Include the line file in the search? y/n > ");
    // Enter alone means yes; an answer that begins with anything but Y or y means no.
    settings.includeKeyInSearch = answer.empty() || answer[0] == 'Y' || answer[0] == 'y';
}

void AskPerspective(Console& console, SettingsRecord& settings) {
    console.writeLine();
    WriteLines(console, {" Analysis reports can be from a White or Black perspective or both.",
                         " The default (press Enter) is both, else enter color...", ""});
    const std::string answer = ReadSettingsAnswer(console, " Perspective? W/B > ");
    const std::optional<uint8_t> perspective = PerspectiveFromAnswer(answer);
    if (!perspective) WriteBothAssumed(console, answer);
    settings.perspective = perspective.value_or(kPerspectiveBoth);
}

// The numbered series of search files. Each accepted name proposes the next name of its
// series for the next slot; "*" or an empty slot ends the series.
void AskSearchFiles(Console& console, SettingsRecord& settings) {
    // When the key file is searched too, it already holds slot 1, so the questions start at slot 2
    // and 10 - 2 + 1 = 9 slots remain. The prompts still count from "File 1".
    const int firstSlot = settings.includeKeyInSearch ? 2 : 1;
    const int slotsToFill = kSearchSlots - firstSlot + 1;
    console.writeLine();
    console.writeLine(Join({" Up to ", std::to_string(slotsToFill),
                            " game collection files can be searched to a maximum of"}));
    console.writeLine(Join({" ", std::to_string(kGameLimit),
                            " games. The following list of \"numbered\" filenames likely"}));
    WriteLines(console,
               {" do not exist, but the assumed names can be overwritten.", "",
                " After the last file of the series, type a single * to halt the",
                " repeating prompt. To accept a file name as presented, press Enter...", ""});

    int promptNumber = 1;
    for (int slot = firstSlot; slot <= kSearchSlots; ++slot, ++promptNumber) {
        // Slots count from 1, the array from 0.
        std::string& name = settings.searchFiles[static_cast<std::size_t>(slot - 1)];
        const std::string label = Join({"File ", std::to_string(promptNumber)});
        bool changed = false;
        while (!FilePrompt(console, label, name, changed)) {
        }
        // The star is only a mark for the end and must not stay as a name. Cleared, it ends the
        // loop below, and the empty slot is also where ToSettings stops collecting search files.
        if (name == "*") {
            name.clear();
        } else if (slot < kSearchSlots && !changed) {
            // As the array counts from 0, index slot is the following slot: after slot 1 with
            // Trial01.txt, searchFiles[1] becomes Trial02.txt. The test against kSearchSlots keeps
            // the last slot from writing past the end. With changed set, the next slot keeps what
            // it held.
            settings.searchFiles[static_cast<std::size_t>(slot)] = NextNumberedName(name);
        }
        if (name.empty()) break;
    }
}

void AskReports(Console& console, SettingsRecord& settings) {
    console.writeLine();
    WriteLines(console, {" Two reports are presently available. The first is known as the \"Line",
                         " Report\" and the second is \"Tabbed.\" Enter 1 for the first report",
                         " (only), 2 for the second (only), or press Enter for both...", ""});
    std::string answer = ReadSettingsAnswer(console, " Type 1 or 2 or press Enter for both > ");
    // Gives the tests of answer[0] below a character to look at, and makes Enter mean both
    // reports.
    if (answer.empty()) answer.assign(1, '3');
    if (answer[0] != '1' && answer[0] != '2' && answer[0] != '3') {
        WriteBothAssumed(console, answer);
        settings.reports = 3;
    } else {
        settings.reports = static_cast<int16_t>(static_cast<uint16_t>(TextToIntOr0(answer)));
    }
    // Report files are written, not read: no existence check.
    if (settings.reports & kLineReportBit) {
        EditField(console, "Line report file name", settings.lineReportFile);
    }
    if (settings.reports & kTabbedReportBit) {
        EditField(console, "Tabbed report file name", settings.tabbedReportFile);
    }
}

}  // namespace

void RunFirstTimeSetup(Console& console, SettingsRecord& settings) {
    // This leaves the perspective and the choice to search the key file alone; their questions set
    // both whatever the answer is.
    SetDefaultSettings(settings);
    console.writeLine();
    console.writeLine(
        Join({" ", kSettingsFileName, " is missing or obsolete. This will be a one-time"}));
    WriteLines(console, {" initialization to build the file.", ""});
    WriteLines(console, {" Defaults will be presented with the opportunity to keep them (press",
                         " Enter) or underwrite with changes. Once changed, they will be",
                         " presented again for verification. If correct, press Enter. Full path",
                         " names for files can be used at any time.", ""});
    WriteLines(console, {" If unsure of certain choices, take the default. You will have the",
                         " opportunity to make corrections later.", ""});

    AskLineKeyFile(console, settings);
    AskIncludeKeyInSearch(console, settings);
    AskPerspective(console, settings);
    if (settings.includeKeyInSearch) {
        // The default search name moves to slot 2 before the key file takes slot 1; in the other
        // order both slots would hold the key file. With the defaults kept, the slots become
        // LinesZ8.txt and Trial01.txt.
        settings.searchFiles[1] = settings.searchFiles[0];
        settings.searchFiles[0] = settings.lineKeyFile;
    }
    AskSearchFiles(console, settings);
    AskReports(console, settings);
}

// Splits the name at its first dot into stem, number and extension and adds one to the number. For
// Trial01.txt the dot is at 7 from 0, two digits start at 5, and "Trial", "02" and ".txt" are
// joined.
std::string NextNumberedName(std::string_view rawName) {
    const std::string name(rawName.substr(0, std::min(rawName.size(), kMaxFileName)));
    const int dot = PosFrom('.', 1, name);  // from 1; -1 when there is none
    // Covers the missing dot (-1) too, and ensures that the two characters looked at before the
    // dot exist.
    if (dot <= 3) return name;
    const auto dotAt = static_cast<std::size_t>(dot - 1);  // from 0
    if (!IsDigit(name[dotAt - 1])) return name;
    // At most two digits are taken as the number: Trial123.txt is split into "Trial1" and 23 and
    // gives Trial124.txt.
    const std::size_t digits = IsDigit(name[dotAt - 2]) ? 2 : 1;
    const std::size_t numberAt = dotAt - digits;
    const int number = TextToIntOr0(std::string_view(name).substr(numberAt, digits));
    // The dot and at most three characters after it.
    const std::string extension = name.substr(dotAt, 4);
    // The number keeps its width, so 01 is followed by 02 and not by 2.
    return name.substr(0, numberAt) +
           FormatZeroPadded(static_cast<int16_t>(number + 1), static_cast<int>(digits)) + extension;
}

}  // namespace korva
