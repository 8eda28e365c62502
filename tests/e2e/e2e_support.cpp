/*
 * Runs a program as a child process in a temporary directory and returns its exit code and printed
 * text. A caller fills a TempDir with input and settings, then runs; both shorter run functions go
 * through RunWithArgs, which forks, redirects and waits. Reports are read from the same directory
 * afterwards, so the TempDir must outlive those reads. A SettingsRecord can become a settings file
 * or command line words.
 */
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "settings/settings_file.h"
#include "support/unprivileged.h"

namespace korva::e2e {

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the six X's in place, so pattern is the real path only
    // after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file gives an empty string, just as an empty file does; exists tells them apart.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

RunResult RunWithArgs(const TempDir& dir, const std::string& input,
                      const std::map<std::string, std::string>& extraEnv,
                      const std::string& program, const std::vector<std::string>& args, RunAs as) {
    // Input, output and errors go through files in the directory, so that no pipe can fill
    // up while the other side waits.
    const std::filesystem::path in = dir.path() / ".stdin";
    const std::filesystem::path out = dir.path() / ".stdout";
    const std::filesystem::path err = dir.path() / ".stderr";
    dir.write(".stdin", input);

    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // The child leaves by _exit, which neither runs the parent's exit handlers nor flushes the
        // output buffers copied by fork.
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        int fdIn = open(in.c_str(), O_RDONLY);
        int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(127);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        // Rights are dropped only once the three files are open, so the redirection does not
        // depend on what the new user may open. 126 marks a failure here, 127 one in the other
        // steps before the program starts.
        if (as == RunAs::kUnprivileged && !testing::BecomeUnprivileged()) _exit(126);
        for (const auto& [name, value] : extraEnv) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> words = args;
        words.insert(words.begin(), program);
        // These are pointers into the strings of words, so words must not change from here on.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    RunResult result;
    // A child ended by a signal gives -1, apart from the 0 to 255 of a normal exit.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = dir.read(".stdout");
    result.errors = dir.read(".stderr");
    std::error_code ec;
    std::filesystem::remove(in, ec);
    std::filesystem::remove(out, ec);
    std::filesystem::remove(err, ec);
    return result;
}

RunResult RunProgramIn(const TempDir& dir, const std::string& input,
                       const std::map<std::string, std::string>& extraEnv,
                       const std::string& program) {
    return RunWithArgs(dir, input, extraEnv, program, {});
}

RunResult RunCommandIn(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input,
                       const std::map<std::string, std::string>& extraEnv) {
    return RunWithArgs(dir, input, extraEnv, KORVA_BINARY, args);
}

std::string SettingsFileBytes(const SettingsRecord& settings) {
    SettingsImage image = ToImage(settings);
    std::optional<std::string> line = EncodeSettings(image);
    if (!line) throw std::runtime_error("settings cannot be encoded");
    return *line + "\r\n";
}

void WriteSettingsFile(const TempDir& dir, const SettingsRecord& settings) {
    dir.write(kSettingsFileName, SettingsFileBytes(settings));
}

SettingsRecord MakeSettings(const std::string& lineKeyFile,
                            std::initializer_list<std::string> search, int16_t reports) {
    SettingsRecord settings;
    SetDefaultSettings(settings);
    settings.reports = reports;
    settings.lineKeyFile = lineKeyFile;
    // Clearing first leaves the slots after the last name empty, and WithSearchFiles and
    // SearchesAFile pass over empty slots.
    settings.searchFiles = {};
    std::size_t k = 0;
    for (const std::string& name : search) settings.searchFiles[k++] = name;
    return settings;
}

std::string BannerText() {
    const std::string margin(11, ' ');
    return "\n" + margin + "                 KORVA\n" + margin + "              Version 1.5.1\n" +
           margin + "           Repertoire Analyis\n\n" + margin + std::string(42, '_') + "\n";
}

// The last prompt counts, so the text of earlier prompts is dropped too. Output without a prompt
// gives an empty string.
std::string AfterSettingsMenu(const std::string& output) {
    const std::string prompt = "Change item number? > ";
    std::size_t at = output.rfind(prompt);
    if (at == std::string::npos) return {};
    return output.substr(at + prompt.size());
}

namespace {

// The search resumes after the inserted text, so a replacement that contains what is not matched
// again: "a" to "aa" in "ba" matches at 1, then searches from 3 and stops.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with = "") {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

std::string WithoutPrompts(std::string text) {
    ReplaceAll(text, "\a");
    ReplaceAll(text, "\n Press Enter to continue... ");
    ReplaceAll(text, " Program Terminating. Press Enter... ", " Program Terminating.\n");
    // This cut must come before the test of the ending: " Done... Press Enter to Halt..." is first
    // cut to " Done... ", whose 9 characters then become " Done..." and a line end.
    const std::size_t halt = text.find("Press Enter to Halt...");
    if (halt != std::string::npos) text.resize(halt);
    if (text.ends_with(" Done... ")) text.replace(text.size() - 9, 9, " Done...\n");
    return text;
}

std::vector<std::string> CommandLineOptionsOf(const SettingsRecord& s) {
    std::vector<std::string> args = {"--limits", "classic", "--strict", "-k", s.lineKeyFile};
    const char* sides[] = {"white", "black", "both"};
    // perspective is an index here and must be 0, 1 or 2; 2 gives "-p both".
    args.insert(args.end(), {"-p", sides[s.perspective]});
    if (s.reports & kLineReportBit) args.insert(args.end(), {"-l", s.lineReportFile});
    if (s.reports & kTabbedReportBit) args.insert(args.end(), {"-t", s.tabbedReportFile});
    if (s.appendReports) args.push_back("-a");
    return args;
}

std::vector<std::string> WithSearchFiles(std::vector<std::string> args, const SettingsRecord& s) {
    // By convention words after "--" are names even if they start with a dash, so options must
    // already be in args.
    args.push_back("--");
    for (const std::string& name : s.searchFiles) {
        if (!name.empty()) args.push_back(name);
    }
    return args;
}

bool SearchesAFile(const SettingsRecord& s) {
    for (const std::string& name : s.searchFiles) {
        if (!name.empty()) return true;
    }
    return false;
}

std::string GenerateGames(const std::string& arguments) {
    const std::string command = std::string(KORVA_GENERATOR) + " " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[65536];
    // The pipe is read to its end before pclose waits, so the generator cannot stall on a full
    // pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

}  // namespace korva::e2e
