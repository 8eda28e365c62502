#include "app/command_line_run.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <tuple>

#include "app/report_clash.h"
#include "app/run_driver.h"
#include "console/console.h"
#include "console/error_channel_console.h"
#include "console/program_end.h"
#include "console/termination.h"
#include "console/text_util.h"
#include "gametext/game_filter.h"
#include "gametext/game_reader.h"
#include "run/run_result.h"
#include "settings/settings_file.h"

namespace korva {

namespace {

bool IsStandardStream(const std::string& name) {
    return name == kStandardStreamName;
}

std::string InputPath(const std::string& name) {
    return IsStandardStream(name) ? std::string(kStandardInputPath) : name;
}

// The key line's text as a Line Key file holds it: the text, and " *" when it ends in no
// result token.
std::string KeyFileText(const std::string& moves) {
    std::string text = moves;
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
    const std::size_t blank = text.find_last_of(" \t\r\n");
    const std::string_view last =
        std::string_view(text).substr(blank == std::string::npos ? 0 : blank + 1);
    const auto& tokens = reader_detail::kResultTokens;
    if (std::find(std::begin(tokens), std::end(tokens), last) == std::end(tokens)) text += " *";
    return text + "\n";
}

// Where the result goes, and the settings it tells of that only the command line gives: the
// limits and the treatment of bad games as the run applies them.
ResultOutputs ResultOutputsOf(const CommandLine& c, const RunRules& rules) {
    ResultOutputs outputs;
    outputs.jsonFile = c.jsonFile.value_or("");
    outputs.mapFile = c.mapFile.value_or("");
    ResultSettings& s = outputs.settings;
    s.limits = rules.limits.classic ? "classic" : "none";
    s.strict = rules.badGames == BadGamePolicy::EndRun;
    s.minGames = c.minGames.value_or(1);
    const GameFilters& f = c.filters;
    s.player = f.player;
    if (f.color) s.color = *f.color == PlayerColor::kWhite ? "white" : "black";
    s.minElo = f.minElo;
    s.maxElo = f.maxElo;
    s.since = f.since;
    s.until = f.until;
    if (!f.speeds.empty()) s.speed = f.speeds;
    return outputs;
}

// The reason shows the words' control bytes as "?", as the run's text shows names: a usage
// error is always its two lines, and no word takes over the terminal.
int UsageError(Console& console, const std::string& reason) {
    console.writeError("korva: " + Printable(reason) +
                       "\nTry 'korva --help' for more information.\n");
    return kExitUsage;
}

}  // namespace

Result<Settings, std::string> SettingsFromCommandLine(const CommandLine& c) {
    if (c.keyFile && c.moves) return Fail(std::string("--key and --moves cannot both be given"));
    if (c.filters.color && !c.filters.player) return Fail(std::string("--color needs --player"));
    if (c.filters.minElo && c.filters.maxElo && *c.filters.minElo > *c.filters.maxElo) {
        return Fail(std::string("--min-elo is above --max-elo"));
    }

    // Standard input can be read once, and standard output take one output.
    int inputs = 0;
    if (c.keyFile && IsStandardStream(*c.keyFile)) inputs += c.searchKey ? 2 : 1;
    inputs += static_cast<int>(
        std::count_if(c.searchFiles.begin(), c.searchFiles.end(), IsStandardStream));
    if (inputs > 1) return Fail(std::string("standard input ('-') can be read only once"));
    int outputs = 0;
    for (const std::optional<std::string>* output :
         {&c.lineReport, &c.tabbedReport, &c.jsonFile, &c.mapFile}) {
        if (*output && IsStandardStream(**output)) ++outputs;
    }
    if (outputs > 1) return Fail(std::string("only one output can be standard output ('-')"));

    Settings s;
    std::vector<std::string> iniSearch;
    if (c.iniFile) {
        SettingsRecord record;
        if (!LoadSettings(record, *c.iniFile)) {
            return Fail("--ini '" + *c.iniFile + "' is not a readable settings file of version " +
                        kVersion);
        }
        s = ToSettings(record);
        // Its filled slots in order, as the dialogue closes the gaps between them.
        for (const std::string& name : record.searchFiles) {
            if (!name.empty()) iniSearch.push_back(name);
        }
    } else {
        s.perspective = kPerspectiveBoth;
    }

    if (c.keyFile) {
        s.lineKeyFile = InputPath(*c.keyFile);
    } else if (c.moves) {
        s.lineKeyFile = kMovesKeyName;
        s.keyText = KeyFileText(*c.moves);
    } else if (!c.iniFile) {
        return Fail(std::string("no key line: give --key FILE, --moves TEXT or --ini FILE"));
    }

    // The search files named replace the settings file's list; the key line's file goes
    // first when it is searched too.
    if (c.moves && std::find(c.searchFiles.begin(), c.searchFiles.end(), kMovesKeyName) !=
                       c.searchFiles.end()) {
        // The key line's text goes by that name; a file of the name is named ./--moves.
        return Fail("a search file named '" + std::string(kMovesKeyName) +
                    "' cannot be told from the key line of --moves: name it './" + kMovesKeyName +
                    "'");
    }
    std::vector<std::string> search;
    if (!c.searchFiles.empty()) {
        for (const std::string& name : c.searchFiles) search.push_back(InputPath(name));
    } else {
        search = iniSearch;
    }
    if (c.searchKey && (search.empty() || search.front() != s.lineKeyFile)) {
        search.insert(search.begin(), s.lineKeyFile);
    }
    if (search.empty()) return Fail(std::string("no search file given"));
    // Without the classic limits a run takes any number of files.
    if (c.limits == LimitsChoice::kClassic &&
        search.size() > static_cast<std::size_t>(kSearchSlots)) {
        return Fail(std::string("--limits classic takes at most 10 search files"));
    }
    s.searchFiles = std::move(search);
    if (c.searchKey) s.searchesKeyFile = true;

    if (c.perspective) s.perspective = *c.perspective;
    if (c.append) s.appendReports = true;
    if (c.lineReport) {
        s.reports.line = true;
        s.lineReportFile = *c.lineReport;
        s.lineReportToStandardOutput = IsStandardStream(*c.lineReport);
    }
    if (c.tabbedReport) {
        s.reports.tabbed = true;
        s.tabbedReportFile = *c.tabbedReport;
        s.tabbedReportToStandardOutput = IsStandardStream(*c.tabbedReport);
    }
    if (!s.reports.line && !s.reports.tabbed && !c.jsonFile && !c.mapFile) {
        s.reports.line = true;
        s.lineReportFile = kStandardStreamName;
        s.lineReportToStandardOutput = true;
    }
    return s;
}

Result<GameFilter, std::string> FilterFromCommandLine(const GameFilters& given) {
    GameFilter filter;
    filter.player = given.player;
    if (given.color) {
        filter.color =
            *given.color == PlayerColor::kWhite ? FilterColor::kWhite : FilterColor::kBlack;
    }
    if (given.minElo) filter.minElo = static_cast<uint64_t>(*given.minElo);
    if (given.maxElo) filter.maxElo = static_cast<uint64_t>(*given.maxElo);
    for (auto [text, bound, option] : {std::tuple{&given.since, &filter.since, "--since"},
                                       std::tuple{&given.until, &filter.until, "--until"}}) {
        if (!*text) continue;
        Result<FilterDate, std::string> date = ParseFilterDate(**text, option);
        if (!date) return Fail(date.error());
        *bound = date.value();
    }
    if (!given.speeds.empty()) {
        std::string list;
        for (const std::string& speed : given.speeds) list += (list.empty() ? "" : ",") + speed;
        Result<uint8_t, std::string> speeds = ParseSpeedList(list);
        if (!speeds) return Fail(speeds.error());
        filter.speeds = speeds.value();
    }
    if (std::optional<std::string> reason = CheckGameFilter(filter)) return Fail(*reason);
    return filter;
}

int RunCommandLine(Console& console, const std::vector<std::string>& args) {
    Result<ParsedCommandLine, std::string> parsed = ParseCommandLine(args);
    if (!parsed) return UsageError(console, parsed.error());
    switch (parsed.value().action) {
        case ParsedCommandLine::Action::kShowHelp:
            console.write(UsageText());
            console.flush();
            return kExitNormal;
        case ParsedCommandLine::Action::kShowVersion:
            console.write(VersionText());
            console.flush();
            return kExitNormal;
        case ParsedCommandLine::Action::kRun:
            break;
    }
    const CommandLine& options = parsed.value().options;
    // The progress line only on a terminal, and not with -q.
    ErrorChannelConsole lines(console, !options.quiet && isatty(STDERR_FILENO) == 1);
    lines.setInteraction(Interaction::CommandLine(options.quiet));
    ConsoleBinding binding(lines);
    try {
        std::optional<Result<Settings, std::string>> settings;
        RunBeforeThePhases([&] { settings.emplace(SettingsFromCommandLine(options)); });
        if (!*settings) return UsageError(console, settings->error());
        Result<GameFilter, std::string> filter = FilterFromCommandLine(options.filters);
        if (!filter) return UsageError(console, filter.error());
        // No output may overwrite an input or another output.
        std::vector<std::string> resultFiles;
        for (const std::optional<std::string>& name : {options.jsonFile, options.mapFile}) {
            if (name && !IsStandardStream(*name)) resultFiles.push_back(*name);
        }
        if (const std::optional<std::string> clash =
                ClashingReport(settings->value(), options.iniFile, resultFiles)) {
            return UsageError(console, ReportClashText(*clash));
        }
        // No limits unless the classic ones are asked for. Without --strict a search-file game
        // with a bad move is left out with a notice.
        RunRules rules;
        rules.limits =
            options.limits == LimitsChoice::kClassic ? Limits::Classic() : Limits::None();
        rules.badGames = options.strict ? BadGamePolicy::EndRun : BadGamePolicy::LeaveOut;
        rules.minGames = options.minGames.value_or(1);
        rules.filter = filter.value();
        if (options.jobs) rules.jobs = static_cast<unsigned>(*options.jobs);
        // Memory that runs out anywhere ends the run as a terminating error, never an abort.
        try {
            RunWithSettings(lines, settings->value(), rules, ResultOutputsOf(options, rules));
        } catch (const std::bad_alloc&) {
            TerminatingError(lines, "Out of memory");
        }
    } catch (const ProgramEnd& end) {
        lines.flush();
        return end.exitCode == kExitNormal ? kExitNormal : kExitFailedRun;
    }
    return kExitNormal;
}

}  // namespace korva
