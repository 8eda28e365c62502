// The command line from end to end, in process: any words as the arguments, any bytes as
// standard input and as the files of the working folder, and RunProgram(console, words) on a
// scripted console, as main runs it.
//
// Input: the words, each ended by a byte 0 (the last by the end of the part), up to the first
// byte 0x1E; then standard input, up to the next 0x1E; then up to four files, each after a
// 0x1E: its name up to the first LF, then its bytes (further separators stay inside the last
// file). A file whose name is empty, holds a slash, is "." or ".." or is too long is not made.
//
// Everything happens in a scratch folder of the process (under /dev/shm where there is one):
// work/ is the working folder, io/ holds the files that standard input and standard output
// are (descriptors 0 and 1 for the fuzzer's lifetime; "-" opens /dev/stdin, which is io/stdin)
// and tmp/ is TMPDIR (where an in-place write keeps the old content). An input whose words
// or settings file name any file outside work/ (an absolute name or a ".." step) is not run.
//
// Checked after every input:
//   - the exit code is 0, 1 or 2;
//   - when the words ask for --help (or -h, an abbreviation, in a cluster; found here as GNU
//     getopt reads them, not through the program's parser) the usage text, else for
//     --version the version text, is all of standard output, with exit 0, nothing on
//     standard error and no file touched; otherwise the console's output is empty (the run's
//     text goes to standard error);
//   - a usage error (exit 2) is exactly "korva: " + a reason + "\nTry 'korva --help' for more
//     information.\n" on standard error, the reason a line without control bytes, with nothing on
//     standard output, no file of the working folder made, changed or removed, and nothing in
//     TMPDIR;
//   - after any run, only the selected reports may be new or changed in the working folder:
//     no temporary file (".NAME.PID.tmp", ".korva.PID.N.tmp") is left, no input is changed,
//     and TMPDIR is empty again;
//   - only a report selected for standard output writes there; a run that reaches its end
//     (exit 0) has written every report it selected, to a file (after the old text when
//     appending) or to standard output, and without -q ends standard error with " Done..."; a run
//     that was ended (exit 1) says why on standard error;
//   - the run's text on standard error holds no control byte but the line end (names and
//     tokens from the words and files are shown with "?").
// KORVA_FUZZ_SHOW=1 prints the words, the exit code and both channels.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/command_line_run.h"
#include "app/run_driver.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/scripted_console.h"
#include "fuzz_support.h"
#include "settings/settings.h"

using namespace korva;
namespace fs = std::filesystem;

namespace {

constexpr uint8_t kPartSeparator = 0x1E;
constexpr std::size_t kMaxWords = 32;
constexpr std::size_t kMaxFiles = 4;

constexpr std::string_view kUsagePrefix = "korva: ";
const std::string kTryHelp = "\nTry 'korva --help' for more information.\n";

struct Scenario {
    std::vector<std::string> words;
    std::string input;  // standard input
    std::vector<std::pair<std::string, std::string>> files;
};

Scenario MakeScenario(const uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == kPartSeparator && parts.size() < 2 + kMaxFiles) {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    Scenario s;
    const std::string& words = parts[0];
    std::size_t at = 0;
    while (at < words.size() && s.words.size() < kMaxWords) {
        std::size_t end = words.find('\0', at);
        if (end == std::string::npos) end = words.size();
        s.words.push_back(words.substr(at, end - at));
        at = end + 1;
    }
    if (parts.size() > 1) s.input = parts[1];
    for (std::size_t p = 2; p < parts.size(); ++p) {
        const std::size_t lineEnd = parts[p].find('\n');
        if (lineEnd == std::string::npos) continue;
        std::string name = parts[p].substr(0, lineEnd);
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
            continue;
        }
        s.files.emplace_back(std::move(name), parts[p].substr(lineEnd + 1));
    }
    return s;
}

// ---------------------------------------------------------------------------------------
// --help and --version, found in the words as GNU getopt_long reads them: options up to
// "--", the operands between them passed over, a value taken from the rest of its word or
// from the next word, a long name abbreviated to any prefix that only one option has.

struct LongOption {
    std::string_view name;
    bool takesValue;
};

constexpr LongOption kLongOptions[] = {
    {"key", true},         {"moves", true},         {"search-key", false}, {"perspective", true},
    {"line-report", true}, {"tabbed-report", true}, {"append", false},     {"ini", true},
    {"json", true},        {"map", true},           {"limits", true},      {"strict", false},
    {"min-games", true},   {"player", true},        {"color", true},       {"min-elo", true},
    {"max-elo", true},     {"since", true},         {"until", true},       {"speed", true},
    {"jobs", true},        {"quiet", false},        {"help", false},       {"version", false},
};
constexpr std::string_view kShortWithValue = "kpltj";

struct Asked {
    bool help = false;
    bool version = false;
};

const LongOption* FindLong(std::string_view name) {
    for (const LongOption& o : kLongOptions) {
        if (o.name == name) return &o;
    }
    const LongOption* found = nullptr;
    for (const LongOption& o : kLongOptions) {
        if (!o.name.starts_with(name)) continue;
        if (found != nullptr) return nullptr;  // ambiguous
        found = &o;
    }
    return found;
}

Asked HelpOrVersion(const std::vector<std::string>& words) {
    Asked asked;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        if (w == "--") break;
        if (w.starts_with("--")) {
            const std::size_t eq = w.find('=');
            const LongOption* o =
                FindLong(w.substr(2, eq == std::string_view::npos ? w.npos : eq - 2));
            if (o == nullptr) continue;  // unknown or ambiguous: an error that takes nothing
            if (o->takesValue) {
                if (eq == std::string_view::npos) ++i;
                continue;
            }
            if (eq != std::string_view::npos) continue;  // a value for a flag: an error
            asked.help |= o->name == "help";
            asked.version |= o->name == "version";
        } else if (w.size() > 1 && w[0] == '-') {
            for (std::size_t j = 1; j < w.size(); ++j) {
                if (kShortWithValue.find(w[j]) != std::string_view::npos) {
                    if (j + 1 == w.size()) ++i;
                    break;
                }
                asked.help |= w[j] == 'h';
                asked.version |= w[j] == 'V';
            }
        }
    }
    return asked;
}

// ---------------------------------------------------------------------------------------
// The scratch folder.

struct Folders {
    fs::path work;
    fs::path tmp;
    fs::path in;
    fs::path out;
};
Folders g_folders;

void Clear(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) entries.push_back(e.path());
    for (const fs::path& p : entries) fs::remove_all(p);
}

// The entries of a folder with their bytes (a folder or other node by a mark of its own).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::string bytes;
        int error = 0;
        if (!e.is_regular_file() || e.is_symlink()) {
            bytes = "\x01(not a regular file)";
        } else if (!ReadWholeFile(e.path().string(), bytes, error)) {
            bytes = "\x01(unreadable)";
        }
        files.emplace(e.path().filename().string(), std::move(bytes));
    }
    return files;
}

std::string ReadDescriptor(int fd) {
    std::string bytes;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// A file of the input; one whose name the folder cannot take (too long) is not made.
void WriteInputFile(const std::string& name, const std::string& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        if (errno == ENAMETOOLONG) return;
        fuzz::Fail("cannot write an input file");
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fuzz::Fail("cannot write an input file");
    }
    std::fclose(f);
}

void ResetDescriptor(int fd, std::string_view bytes) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) fuzz::Fail("resetting io/");
    if (!bytes.empty() &&
        ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        fuzz::Fail("writing standard input");
    }
}

// ---------------------------------------------------------------------------------------
// What the words name.

// A name that stays inside the working folder: relative, and no ".." step.
bool Inside(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '/') return false;
    for (const auto& step : fs::path(name)) {
        if (step == "..") return false;
    }
    return true;
}

bool InsideOrStandard(const std::string& name) {
    return name == kStandardStreamName || name == kStandardInputPath || Inside(name);
}

// The entry of the working folder that a name stands for; empty when it is in no entry of
// the folder itself (a name in a subfolder, which nothing here makes).
std::string EntryOf(const std::string& name) {
    const fs::path normal = fs::path(name).lexically_normal();
    if (normal.has_parent_path() || normal.empty() || normal == ".") return {};
    return normal.string();
}

struct Plan {
    bool safe = true;
    std::optional<Settings> settings;  // when the words make a run
    bool quiet = false;
};

// The settings the words make, as the program makes them (the settings file of --ini read),
// and whether everything they name stays inside the working folder.
Plan PlanOf(const std::vector<std::string>& words) {
    Plan plan;
    Result<ParsedCommandLine, std::string> parsed = ParseCommandLine(words);
    if (!parsed || parsed.value().action != ParsedCommandLine::Action::kRun) return plan;
    const CommandLine& c = parsed.value().options;
    plan.quiet = c.quiet;
    for (const std::optional<std::string>* name :
         {&c.keyFile, &c.iniFile, &c.lineReport, &c.tabbedReport, &c.jsonFile, &c.mapFile}) {
        if (*name && !InsideOrStandard(**name)) plan.safe = false;
    }
    for (const std::string& name : c.searchFiles) {
        if (!InsideOrStandard(name)) plan.safe = false;
    }
    if (!plan.safe) return plan;
    ScriptedConsole quietly;
    ConsoleBinding binding(quietly);
    try {
        std::optional<Result<Settings, std::string>> settings;
        RunBeforeThePhases([&] { settings.emplace(SettingsFromCommandLine(c)); });
        if (*settings) plan.settings = settings->value();
    } catch (const ProgramEnd&) {
        return plan;  // the run ends there too, before any file is opened
    }
    if (!plan.settings) return plan;
    const Settings& s = *plan.settings;
    bool inside = InsideOrStandard(s.lineKeyFile);
    for (const std::string& name : s.searchFiles) inside &= InsideOrStandard(name);
    if (s.reports.line && !s.lineReportToStandardOutput) inside &= Inside(s.lineReportFile);
    if (s.reports.tabbed && !s.tabbedReportToStandardOutput) inside &= Inside(s.tabbedReportFile);
    plan.safe = inside;
    return plan;
}

// The working folder's entries that the run may make or change: its reports written to files.
std::set<std::string> MayChange(const Plan& plan) {
    std::set<std::string> names;
    if (!plan.settings) return names;
    const Settings& s = *plan.settings;
    if (s.reports.line && !s.lineReportToStandardOutput) names.insert(EntryOf(s.lineReportFile));
    if (s.reports.tabbed && !s.tabbedReportToStandardOutput) {
        names.insert(EntryOf(s.tabbedReportFile));
    }
    names.erase(std::string());
    return names;
}

// A byte 0 to 31 but the line end (and the carriage return of the progress line), or 127.
bool HasControlByte(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 32 && c != '\n' && c != '\r') || byte == 127) return true;
    }
    return false;
}

bool IsTemporaryName(const std::string& name) {
    return name.starts_with(".") && name.ends_with(".tmp");
}

void Show(const Scenario& s, int code, const ScriptedConsole& console, const std::string& out) {
    if (!std::getenv("KORVA_FUZZ_SHOW")) return;
    std::fprintf(stderr, "---- words:");
    for (const std::string& w : s.words) std::fprintf(stderr, " [%s]", w.c_str());
    std::fprintf(stderr,
                 "\n---- exit %d\n---- output\n%s---- errors\n%s---- standard output\n%s----\n",
                 code, console.output().c_str(), console.errors().c_str(), out.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDirectory("korva-fuzz-command-line");
    const fs::path root = fs::current_path();
    g_folders = {root / "work", root / "tmp", root / "io" / "stdin", root / "io" / "stdout"};
    for (const fs::path& p : {g_folders.work, g_folders.tmp, root / "io"}) fs::create_directory(p);
    // GNU getopt reads the words in its own order unless this is set; the model above is that.
    ::unsetenv("POSIXLY_CORRECT");
    ::setenv("TMPDIR", g_folders.tmp.c_str(), 1);
    const int in = ::open(g_folders.in.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int out = ::open(g_folders.out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0) {
        fuzz::Fail("setting up standard input and output");
    }
    ::close(in);
    ::close(out);
    fs::current_path(g_folders.work);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Scenario s = MakeScenario(data, size);
    if (s.words.empty()) return -1;  // the dialogue: the targets of the prompts and the run
    Clear(g_folders.work);
    Clear(g_folders.tmp);
    for (const auto& [name, bytes] : s.files) WriteInputFile(name, bytes);
    ResetDescriptor(STDIN_FILENO, s.input);
    ResetDescriptor(STDOUT_FILENO, {});

    const Plan plan = PlanOf(s.words);
    if (!plan.safe) return -1;
    const std::map<std::string, std::string> before = Snapshot(g_folders.work);

    ScriptedConsole console;
    const int code = RunProgram(console, s.words);
    const std::string out = ReadDescriptor(STDOUT_FILENO);
    const std::map<std::string, std::string> after = Snapshot(g_folders.work);
    Show(s, code, console, out);

    if (code != kExitNormal && code != kExitFailedRun && code != kExitUsage) {
        fuzz::Fail("an exit code other than 0, 1 and 2");
    }
    const std::set<std::string> mayChange = MayChange(plan);
    for (const auto& [name, bytes] : after) {
        if (IsTemporaryName(name) && !before.count(name) && !mayChange.count(name)) {
            fuzz::Fail("a temporary file is left");
        }
    }
    if (!fs::is_empty(g_folders.tmp)) fuzz::Fail("a file is left in TMPDIR");

    // --help and --version.
    const Asked asked = HelpOrVersion(s.words);
    if (asked.help || asked.version) {
        const std::string text = asked.help ? UsageText() : VersionText();
        if (code != kExitNormal) fuzz::Fail("--help or --version with an exit code other than 0");
        if (console.output() != text) fuzz::Fail("--help or --version shows another text");
        if (!console.errors().empty() || !out.empty()) {
            fuzz::Fail("--help or --version writes more than its text");
        }
        if (after != before) fuzz::Fail("--help or --version touches a file");
        return 0;
    }
    if (!console.output().empty()) fuzz::Fail("text on the console's output but for --help");

    // Usage errors.
    const std::string& errors = console.errors();
    if (code == kExitUsage) {
        if (!errors.starts_with(kUsagePrefix) || !errors.ends_with(kTryHelp) ||
            errors.size() <= kUsagePrefix.size() + kTryHelp.size()) {
            fuzz::Fail("a usage error not written as one");
        }
        const std::string_view reason = std::string_view(errors).substr(
            kUsagePrefix.size(), errors.size() - kUsagePrefix.size() - kTryHelp.size());
        if (HasControlByte(reason) || reason.find_first_of("\n\r") != std::string_view::npos) {
            fuzz::Fail("a control byte in a usage error's reason");
        }
        if (!out.empty()) fuzz::Fail("a usage error writes to standard output");
        if (after != before) fuzz::Fail("a usage error touches a file");
        return 0;
    }
    // A run: the files it may change, its end.
    for (const auto& [name, bytes] : after) {
        const auto old = before.find(name);
        if ((old == before.end() || old->second != bytes) && !mayChange.count(name)) {
            fuzz::Fail("a run makes or changes a file other than its reports");
        }
    }
    for (const auto& [name, bytes] : before) {
        if (!after.count(name)) fuzz::Fail("a run removes a file");
    }
    if (HasControlByte(errors)) fuzz::Fail("a control byte in the run's text");
    const bool toStandardOutput =
        plan.settings &&
        ((plan.settings->reports.line && plan.settings->lineReportToStandardOutput) ||
         (plan.settings->reports.tabbed && plan.settings->tabbedReportToStandardOutput));
    if (!toStandardOutput && !out.empty())
        fuzz::Fail("standard output written with no report there");
    if (code == kExitFailedRun) {
        if (errors.empty()) fuzz::Fail("a run that was ended says nothing");
        return 0;
    }
    if (!plan.settings) fuzz::Fail("a run to its end from words that make no settings");
    if (!plan.quiet && !errors.ends_with("\n Done...\n")) {
        fuzz::Fail("a run to its end without \" Done...\"");
    }
    const Settings& settings = *plan.settings;
    // Both reports begin with an empty line, even with no variation.
    if (toStandardOutput && !out.starts_with("\n")) {
        fuzz::Fail("a run to its end without its report on standard output");
    }
    for (const auto& [selected, toOutput, name] :
         {std::tuple(settings.reports.line, settings.lineReportToStandardOutput,
                     settings.lineReportFile),
          std::tuple(settings.reports.tabbed, settings.tabbedReportToStandardOutput,
                     settings.tabbedReportFile)}) {
        if (!selected || toOutput) continue;
        const std::string entry = EntryOf(name);
        if (entry.empty()) continue;
        const auto now = after.find(entry);
        if (now == after.end()) fuzz::Fail("a run to its end without a report it selected");
        const auto old = before.find(entry);
        if (settings.appendReports && old != before.end() &&
            !now->second.starts_with(old->second)) {
            fuzz::Fail("an appended report lost its old text");
        }
    }
    return 0;
}
