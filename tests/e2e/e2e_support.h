#pragma once
// Running build/korva end to end: a fresh temporary directory as its working directory,
// standard input from a given text, standard output captured, the exit code, and the files it
// left behind. Standard output is a pipe, so KORVA writes exactly its text (no escape
// sequences).

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_file.h"

namespace korva::e2e {

// A temporary directory removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Creates or replaces a file of the directory with the given bytes.
    void write(const std::string& name, std::string_view bytes) const;
    // The bytes of a file of the directory; empty when it does not exist.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

struct RunResult {
    std::string output;  // everything written to standard output
    std::string errors;  // everything written to standard error
    int exitCode = -1;   // the low 8 bits, as the platform keeps them (999 reads 231)
};

// Runs the program in dir with input as its whole standard input (end of input follows it).
// extraEnv is added to the environment.
RunResult RunProgramIn(const TempDir& dir, const std::string& input,
                       const std::map<std::string, std::string>& extraEnv = {},
                       const std::string& program = KORVA_BINARY);

// Who the program runs as: the tests' own user, or (when that is root) an unprivileged one.
enum class RunAs { kCaller, kUnprivileged };
// Runs program in dir with the arguments, input as its whole standard input and extraEnv
// added to the environment, as the user given.
RunResult RunWithArgs(const TempDir& dir, const std::string& input,
                      const std::map<std::string, std::string>& extraEnv,
                      const std::string& program, const std::vector<std::string>& args,
                      RunAs as = RunAs::kCaller);

// The same with arguments after the program's name: a run from the command line.
RunResult RunCommandIn(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input = "",
                       const std::map<std::string, std::string>& extraEnv = {});

// The bytes of KORVA.Ini for the record, as the settings step saves it (line end included).
std::string SettingsFileBytes(const SettingsRecord& settings);

// Writes KORVA.Ini for the record into dir, as the settings step saves it.
void WriteSettingsFile(const TempDir& dir, const SettingsRecord& settings);

// A settings record with the version tag and the given files; both reports, perspective
// White, no append.
SettingsRecord MakeSettings(const std::string& lineKeyFile,
                            std::initializer_list<std::string> search, int16_t reports = 3);

// The banner every run starts with.
std::string BannerText();

// The part of a run's output after the settings step: everything after the last prompt of the
// change menu ("Change item number? > "), where the run's own lines begin. Empty when the
// menu was never shown.
std::string AfterSettingsMenu(const std::string& output);

// The console text of a dialogue run as a run from the command line writes it on standard
// error: no bell, no prompt ("Press Enter to Halt..." and the fatal-error window that may
// follow it are cut off), and " Done... " a line of its own.
std::string WithoutPrompts(std::string text);

// The command-line options that stand for a settings record's key line, perspective,
// reports and append setting, with the classic limits and --strict (no search files).
std::vector<std::string> CommandLineOptionsOf(const SettingsRecord& s);
// The arguments with "--" and the record's search files after them.
std::vector<std::string> WithSearchFiles(std::vector<std::string> args, const SettingsRecord& s);
// Whether the record names any search file.
bool SearchesAFile(const SettingsRecord& s);

// Runs the game generator with the arguments; its standard output (a failed run throws).
std::string GenerateGames(const std::string& arguments);

}  // namespace korva::e2e
