/*
 * Turns the words of a command line into a ParsedCommandLine or into the reason for a usage error.
 * ParseCommandLine drives getopt_long over its own copy of the words, hands the values to
 * TakeOption, and has GetoptReason word what getopt itself rejects. The first reason found is kept
 * while the scan goes on, because a later --help or --version still outranks it. Whatever is left
 * after the options becomes the search files. The scan runs on getopt's global variables, so two
 * parses must not overlap in different threads. A new option needs an entry in the table, a case
 * in TakeOption and a line in the usage text.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "settings/version.h"

namespace korva {

namespace {

// The values getopt_long gives the options that have no short form.
enum LongOnly : int {
    // Starts above every one-byte character, so no value here can equal a short option's letter or
    // the '?' and ':' that getopt_long returns for errors.
    kMovesOption = 256,
    kSearchKeyOption,
    kIniOption,
    kJsonOption,
    kMapOption,
    kLimitsOption,
    kStrictOption,
    kMinGamesOption,
    kPlayerOption,
    kColorOption,
    kMinEloOption,
    kMaxEloOption,
    kSinceOption,
    kUntilOption,
    kSpeedOption,
};

// getopt_long reads the table up to its entry of no name.
const std::array<option, 25> kOptions = {{
    {"key", required_argument, nullptr, 'k'},
    {"moves", required_argument, nullptr, kMovesOption},
    {"search-key", no_argument, nullptr, kSearchKeyOption},
    {"perspective", required_argument, nullptr, 'p'},
    {"line-report", required_argument, nullptr, 'l'},
    {"tabbed-report", required_argument, nullptr, 't'},
    {"append", no_argument, nullptr, 'a'},
    {"ini", required_argument, nullptr, kIniOption},
    {"json", required_argument, nullptr, kJsonOption},
    {"map", required_argument, nullptr, kMapOption},
    {"limits", required_argument, nullptr, kLimitsOption},
    {"strict", no_argument, nullptr, kStrictOption},
    {"min-games", required_argument, nullptr, kMinGamesOption},
    {"player", required_argument, nullptr, kPlayerOption},
    {"color", required_argument, nullptr, kColorOption},
    {"min-elo", required_argument, nullptr, kMinEloOption},
    {"max-elo", required_argument, nullptr, kMaxEloOption},
    {"since", required_argument, nullptr, kSinceOption},
    {"until", required_argument, nullptr, kUntilOption},
    {"speed", required_argument, nullptr, kSpeedOption},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};
// Leading ':' : a missing value is told apart from an unknown option.
constexpr const char* kShortOptions = ":k:p:l:t:aj:qhV";

// Null when no named entry has the value. The closing entry is skipped by its null name, so
// looking up 0 finds nothing instead of handing out a null name.
const option* OptionOf(int value) {
    for (const option& o : kOptions) {
        if (o.name != nullptr && o.val == value) return &o;
    }
    return nullptr;
}

// Maps short and long forms to one name: 'k' gives "key" whether -k or --key was typed, so
// messages and the list of given options have a single spelling. An unknown value gives an empty
// string.
std::string LongName(int value) {
    const option* o = OptionOf(value);
    return o == nullptr ? std::string() : o->name;
}

// The test for empty is needed because all_of holds for an empty range. The characters are
// compared directly, so the locale plays no part.
bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal count of at most 18 digits (no sign, no blanks).
std::optional<int64_t> CountOf(std::string_view text) {
    // Eighteen nines are below the int64_t maximum of about 9.22e18, so the sum below cannot
    // overflow. Leading zeros count towards the 18 digits.
    if (!IsDigits(text) || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone has no first character to keep. Returning here also means the search
    // from the end below is sure to find one.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// "YYYY", "YYYY-MM" or "YYYY-MM-DD", with a month 01 to 12 and a day 01 to 31.
bool IsDate(std::string_view text) {
    // The length picks the form, and it must be checked first: the fixed positions read below
    // exist only in text of 4, 7 or 10 characters.
    if (text.size() != 4 && text.size() != 7 && text.size() != 10) return false;
    if (!IsDigits(text.substr(0, 4))) return false;
    if (text.size() >= 7) {
        // The digit check comes before the arithmetic, so "2021-1x" is refused here and only real
        // digits reach the month, as in "07" giving 0 * 10 + 7.
        if (text[4] != '-' || !IsDigits(text.substr(5, 2))) return false;
        const int month = (text[5] - '0') * 10 + (text[6] - '0');
        if (month < 1 || month > 12) return false;
    }
    if (text.size() == 10) {
        if (text[7] != '-' || !IsDigits(text.substr(8, 2))) return false;
        // The range is the same for every month; the length of the particular month is not looked
        // at here.
        const int day = (text[8] - '0') * 10 + (text[9] - '0');
        if (day < 1 || day > 31) return false;
    }
    return true;
}

// The exact lower-case words that --speed takes. The message for a bad list in TakeOption spells
// them out again, so both must change together.
constexpr std::array<std::string_view, 6> kSpeeds = {"ultrabullet", "bullet",    "blitz",
                                                     "rapid",       "classical", "correspondence"};

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Takes one option's value into the options; the reason when the value is not one it takes.
std::optional<std::string> TakeOption(int value, const char* argument, CommandLine& c) {
    // The long name is used even when the short form was typed: "-j 0" is reported as "invalid
    // value '0' for --jobs (a whole number from 1 to 4096)".
    const std::string name = "--" + LongName(value);
    // getopt_long leaves the argument null for options that take none, and a std::string must not
    // be built from a null pointer.
    const std::string text = argument == nullptr ? std::string() : std::string(argument);
    const auto invalid = [&](std::string_view expected) {
        return "invalid value " + Quoted(text) + " for " + name + " (" + std::string(expected) +
               ")";
    };
    // Refuses an empty name, as "--json=" gives, and leaves the field as it was. When an option is
    // repeated, the last name wins. The name "-" is stored as it stands, and its meaning is
    // settled when the settings are made.
    const auto fileName = [&](std::optional<std::string>& into) -> std::optional<std::string> {
        if (text.empty()) return "empty file name for " + name;
        into = text;
        return std::nullopt;
    };
    switch (value) {
        case 'k':
            return fileName(c.keyFile);
        case kMovesOption:
            // Trimming serves only this test; the text itself is stored with its blanks, unlike
            // the player's name, which is stored trimmed.
            if (Trimmed(text).empty()) return "empty key line for " + name;
            c.moves = text;
            return std::nullopt;
        case kSearchKeyOption:
            c.searchKey = true;
            return std::nullopt;
        case 'p':
            if (text == "white") {
                c.perspective = kPerspectiveWhite;
            } else if (text == "black") {
                c.perspective = kPerspectiveBlack;
            } else if (text == "both") {
                c.perspective = kPerspectiveBoth;
            } else {
                return invalid("white, black or both");
            }
            return std::nullopt;
        case 'l':
            return fileName(c.lineReport);
        case 't':
            return fileName(c.tabbedReport);
        case 'a':
            c.append = true;
            return std::nullopt;
        case kIniOption:
            return fileName(c.iniFile);
        case kJsonOption:
            return fileName(c.jsonFile);
        case kMapOption:
            return fileName(c.mapFile);
        case kLimitsOption:
            if (text == "none") {
                c.limits = LimitsChoice::kNone;
            } else if (text == "classic") {
                c.limits = LimitsChoice::kClassic;
            } else {
                return invalid("none or classic");
            }
            return std::nullopt;
        case kStrictOption:
            c.strict = true;
            return std::nullopt;
        case kMinGamesOption: {
            const std::optional<int64_t> n = CountOf(text);
            // CountOf accepts 0, so the lower bound needs its own test. A sign never gets this
            // far, since it is not a digit.
            if (!n || *n < 1) return invalid("a whole number from 1");
            c.minGames = n;
            return std::nullopt;
        }
        case kPlayerOption:
            if (Trimmed(text).empty()) return "empty player name for " + name;
            c.filters.player = Trimmed(text);
            return std::nullopt;
        case kColorOption:
            if (text == "white") {
                c.filters.color = PlayerColor::kWhite;
            } else if (text == "black") {
                c.filters.color = PlayerColor::kBlack;
            } else {
                return invalid("white or black");
            }
            return std::nullopt;
        case kMinEloOption:
        case kMaxEloOption: {
            const std::optional<int64_t> n = CountOf(text);
            // Only the upper bound is tested because CountOf cannot give a negative number.
            // Whether the minimum lies above the maximum is not compared here, as the other option
            // may still follow.
            if (!n || *n > 99999) return invalid("a rating from 0 to 99999");
            (value == kMinEloOption ? c.filters.minElo : c.filters.maxElo) = n;
            return std::nullopt;
        }
        case kSinceOption:
        case kUntilOption:
            if (!IsDate(text)) return invalid("YYYY, YYYY-MM or YYYY-MM-DD");
            (value == kSinceOption ? c.filters.since : c.filters.until) = text;
            return std::nullopt;
        case kSpeedOption: {
            // Collected apart from the options, so a list with one bad word changes nothing. A
            // second --speed replaces the first list instead of adding to it.
            std::vector<std::string> speeds;
            std::size_t at = 0;
            while (true) {
                const std::size_t comma = text.find(',', at);
                // With no further comma, comma is npos and the count becomes huge, which substr
                // cuts at the end of the text. For "blitz,rapid" the first pass takes 5 characters
                // from 0, the second takes the rest from 6. After a trailing comma, at equals the
                // size, which substr allows; the empty item is then refused as no known speed.
                const std::string item = text.substr(at, comma - at);
                if (std::find(kSpeeds.begin(), kSpeeds.end(), item) == kSpeeds.end()) {
                    return invalid(
                        "a comma-separated list of ultrabullet, bullet, blitz, rapid, "
                        "classical, correspondence");
                }
                // A repeated word is dropped and the order of first mention kept:
                // "rapid,blitz,rapid" gives rapid, blitz.
                if (std::find(speeds.begin(), speeds.end(), item) == speeds.end()) {
                    speeds.push_back(item);
                }
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            c.filters.speeds = std::move(speeds);
            return std::nullopt;
        }
        case 'j': {
            const std::optional<int64_t> n = CountOf(text);
            if (!n || *n < 1 || *n > 4096) return invalid("a whole number from 1 to 4096");
            c.jobs = n;
            return std::nullopt;
        }
        case 'q':
            c.quiet = true;
            return std::nullopt;
        // --help and --version never come here, because ParseCommandLine takes them out before it
        // calls this.
        default:
            break;
    }
    return "unrecognized option";
}

// The reason getopt_long's complaint stands for, in GNU's words. arg is the argument that
// held the offending option.
std::string GetoptReason(int result, int optionCode, std::string_view arg) {
    const bool isLong = arg.starts_with("--");
    // Cuts off an attached value: "--ma=x" becomes "--ma". Without a '=' the find gives npos and
    // the whole argument stays.
    const std::string_view written = arg.substr(0, arg.find('='));
    if (result == ':') {
        if (isLong)
            return "option " + Quoted("--" + LongName(optionCode)) + " requires an argument";
        return "option requires an argument -- " + Quoted(std::string(1, char(optionCode)));
    }
    if (isLong) {
        // getopt_long sets optopt to the option's value when it knew the option but was given a
        // value it does not take, as in "--quiet=yes". For an unknown or ambiguous long name it is
        // 0.
        if (optionCode != 0) {
            return "option " + Quoted("--" + LongName(optionCode)) + " doesn't allow an argument";
        }
        // An abbreviation that more than one long option begins with, or no option at all.
        const std::string_view prefix = written.substr(2);
        // getopt_long returns '?' with optopt 0 for both remaining cases, so they are told apart
        // by counting. "--ma" begins both "map" and "max-elo" and is ambiguous; "--foo" begins
        // none and is unrecognized.
        int matches = 0;
        for (const option& o : kOptions) {
            // The table ends with an entry of no name.
            if (o.name != nullptr && std::string_view(o.name).starts_with(prefix)) ++matches;
        }
        if (matches > 1) return "option " + Quoted(written) + " is ambiguous";
        return "unrecognized option " + Quoted(arg);
    }
    // Only the offending letter is named, not the cluster it stood in: "-qx" reports 'x'.
    return "invalid option -- " + Quoted(std::string(1, char(optionCode)));
}

}  // namespace

Result<ParsedCommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    // getopt_long reorders the array it is given (options before operands, as GNU does), so it
    // works on its own copy of the words.
    std::vector<std::string> words;
    // The extra place is for the program's name. From the loop below on, argv points into these
    // strings, so words must not grow or be altered until the scan and the copying of operands are
    // over.
    words.reserve(args.size() + 1);
    // getopt_long takes the first word for the program's name and starts at the second.
    words.emplace_back("korva");
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    // Closes the array as a C argv is closed; argc does not count this entry.
    argv.push_back(nullptr);

    ParsedCommandLine parsed;
    CommandLine& c = parsed.options;
    std::optional<std::string> firstError;
    bool help = false;
    bool version = false;
    // Keeps getopt_long from printing its own messages to standard error; the reason goes back to
    // the caller instead.
    opterr = 0;
    optind = 0;  // a full new scan, whatever came before
    const int argc = static_cast<int>(words.size());
    while (true) {
        int index = -1;
        // While optind is still 0 the scan has not begun, and its first argument will be number 1.
        const int before = optind == 0 ? 1 : optind;
        const int result = getopt_long(argc, argv.data(), kShortOptions, kOptions.data(), &index);
        if (result == -1) break;
        if (result == '?' || result == ':') {
            // The argument that held the option: the one before optind, unless a short option
            // inside a cluster was the culprit and getopt stayed on it.
            const int at = std::clamp(optind > before ? optind - 1 : before, 1, argc - 1);
            if (!firstError)
                firstError = GetoptReason(result, optopt, argv[static_cast<std::size_t>(at)]);
            // The scan goes on past an error so that a --help further along is still seen.
            continue;
        }
        if (result == 'h') {
            // Only noted, not acted on, since the rest of the words must be scanned before --help
            // and --version are ranked. Neither is entered in the list of given options.
            help = true;
            continue;
        }
        if (result == 'V') {
            version = true;
            continue;
        }
        const std::string name = LongName(result);
        if (std::find(c.given.begin(), c.given.end(), name) == c.given.end()) {
            c.given.push_back(name);
        }
        if (std::optional<std::string> reason = TakeOption(result, optarg, c)) {
            if (!firstError) firstError = std::move(reason);
        }
    }
    // When getopt_long has returned -1, the operands stand together at the end, from optind on.
    // Words after "--" are among them even if they begin with a dash, and so is a lone "-".
    for (int i = optind; i < argc; ++i)
        c.searchFiles.emplace_back(argv[static_cast<std::size_t>(i)]);
    // The order of these three tests is the ranking: help, then version, then the first error.
    // Moving the error up would make "korva --foo --help" fail instead of showing the help.
    if (help) {
        parsed.action = ParsedCommandLine::Action::kShowHelp;
        return parsed;
    }
    if (version) {
        parsed.action = ParsedCommandLine::Action::kShowVersion;
        return parsed;
    }
    if (firstError) return Fail(*firstError);
    // Checked after the options, so an option's error is reported first when both are wrong.
    for (const std::string& name : c.searchFiles) {
        if (name.empty()) return Fail(std::string("empty search file name"));
    }
    return parsed;
}

// Written by hand, with nothing tying it to the option table. The ranges, defaults and exit
// statuses it states must be kept in step with the code that applies them.
std::string UsageText() {
    return "Usage: korva [OPTION]... [SEARCH-FILE]...\n"
           "Analyse the search files' games against a key line: every move order into the\n"
           "line, and where games leave it. With no argument KORVA starts its dialogue.\n"
           "A file named - is standard input (--key, a search file) or standard output.\n"
           "\n"
           "The key line:\n"
           "  -k, --key FILE            the Line Key file (its first game is the line)\n"
           "      --moves TEXT          the key line as text, e.g. \"1. e4 c5 2. Nf3 d6\"\n"
           "      --search-key          search the Line Key file too, before the others\n"
           "  -p, --perspective SIDE    white, black or both (default both)\n"
           "\n"
           "Outputs (with none named, the Line report goes to standard output):\n"
           "  -l, --line-report FILE    write the Line report to FILE\n"
           "  -t, --tabbed-report FILE  write the Tabbed report to FILE\n"
           "  -a, --append              append the reports to existing files\n"
           "      --ini FILE            take the settings from FILE, a KORVA.Ini (read only)\n"
           "      --json FILE           write the result as JSON to FILE\n"
           "      --map FILE            write the result as one HTML page to FILE\n"
           "\n"
           "The run:\n"
           "      --limits none|classic classic: the dialogue's limits (default none)\n"
           "      --strict              a move that cannot be played ends the run\n"
           "      --min-games N         leave out the variations of fewer than N games\n"
           "\n"
           "Filters (a game left out is not indexed):\n"
           "      --player NAME         games in which NAME played White or Black\n"
           "      --color white|black   only those in which --player had that colour\n"
           "      --min-elo N           both players rated N or more\n"
           "      --max-elo N           both players rated N or less\n"
           "      --since DATE          games played on DATE (YYYY[-MM[-DD]]) or later\n"
           "      --until DATE          games played on DATE or earlier\n"
           "      --speed LIST          games of these speeds, comma-separated (blitz,rapid)\n"
           "\n"
           "How it runs:\n"
           "  -j, --jobs N              worker threads (default: the machine's cores)\n"
           "  -q, --quiet               no phase lines and no progress\n"
           "\n"
           "Information:\n"
           "  -h, --help                show this help and end\n"
           "  -V, --version             show the version and end\n"
           "\n"
           "Exit status: 0 when the run reached its end, 1 when it was ended (a file that\n"
           "cannot be read, a bad move with --strict, a limit, a report that cannot be\n"
           "written), 2 for a usage error.\n";
}

std::string VersionText() {
    return std::string("korva ") + kVersion + "\n";
}

}  // namespace korva
