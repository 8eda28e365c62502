#include "app/run_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line_run.h"
#include "app/reading_progress.h"
#include "app/report_clash.h"
#include "base/broken_invariant.h"
#include "chess/position.h"
#include "console/console.h"
#include "console/error_reporter.h"
#include "console/notices.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/termination.h"
#include "console/text_util.h"
#include "gametext/game_reader.h"
#include "gametext/game_set.h"
#include "gametext/read_ahead.h"
#include "reports/line_report.h"
#include "reports/tabbed_report.h"
#include "run/indexing_pipeline.h"
#include "run/run_result.h"
#include "run/worker_pool.h"
#include "settings/settings.h"
#include "settings/settings_menu.h"
#include "settings/version.h"

namespace korva {

namespace {

const std::string kMargin(11, ' ');

// Where the phase lines go: the current console, or nowhere when the front-end wants none.
Console& PhaseConsole() {
    class Discarding final : public Console {
      public:
        void write(std::string_view) override {}
        void flush() override {}
        std::optional<std::string> readLine(std::size_t) override { return std::nullopt; }
    };
    static Discarding discarding;
    Console& console = CurrentConsole();
    return console.interaction().phaseLines ? console : discarding;
}

// With KORVA_PHASE_TIMES=1 in the environment the run writes how long each phase took to
// standard error (never to the console), for the benchmarks.
class PhaseClock {
  public:
    PhaseClock() {
        const char* flag = std::getenv("KORVA_PHASE_TIMES");
        enabled_ = flag != nullptr && std::string(flag) == "1";
        last_ = start_ = std::chrono::steady_clock::now();
    }
    void lap(const char* phase) {
        if (!enabled_) return;
        auto now = std::chrono::steady_clock::now();
        std::fprintf(stderr, "phase %-10s %9.3f ms\n", phase, Millis(now - last_));
        last_ = now;
    }
    void total() {
        if (!enabled_) return;
        std::fprintf(stderr, "phase %-10s %9.3f ms\n", "total",
                     Millis(std::chrono::steady_clock::now() - start_));
    }

  private:
    static double Millis(std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }
    bool enabled_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

// One analysis run after the settings step: the run-wide objects and one function a phase.
// Each phase makes its value from the values of the phases before it, so their order is
// that of their types; the writers read the run's result at the end.
class AnalysisRun {
  public:
    AnalysisRun(const Settings& settings, const RunRules& rules)
        : settings_(settings), rules_(rules) {
        // The error reporter, then the position in its initial state.
        reporter_ = std::make_unique<ErrorReporter>();
        position_ = std::make_unique<Position>();
    }

    [[noreturn]] void run() {
        // Before any file is read: no report may overwrite an input or the other report.
        if (const std::optional<std::string> clash = ClashingReport(settings_)) {
            TerminateRun(RunFailure{ReportClashText(*clash), ""});
        }
        RunPhases(*reporter_, [this] {
            KeyLine key = loadKeyLine();
            clock_.lap("key line");
            IndexedGames games = indexSearchFiles(key);
            clock_.lap("indexing");
            announceIndexedGames(games);
            Matches matches = matchGames(key, games);
            clock_.lap("matching");
            StopSummary summary = buildStopSummary(games, matches);
            clock_.lap("stops");
            Variations variations = buildVariations(key, games, matches);
            clock_.lap("variations");
            summary = MarkKeyLineSummary(std::move(summary), games, variations);
            const RunResult result{std::move(key), std::move(games), std::move(matches),
                                   std::move(summary), std::move(variations)};
            writeReports(result);
            clock_.lap("reports");
            clock_.total();
        });
        finish();
    }

  private:
    bool wants(int16_t bit) const { return (settings_.reports & bit) != 0; }
    const char* createdOrAppended() const {
        return settings_.appendReports ? "appended" : "created";
    }
    // A phase that failed ends the run with its failure.
    template <typename T>
    static T ValueOrEndRun(Result<T, RunFailure> result) {
        if (!result) TerminateRun(result.error());
        return std::move(result.value());
    }
    // A report that could not be written ends the program there, with its message.
    static void EndProgramIf(const Result<void, std::string>& written) {
        if (!written) TerminatingError(written.error());
    }

    // The key line. From here on every replay stops at the key line's length.
    KeyLine loadKeyLine() {
        return ValueOrEndRun(
            LoadKeyLine(settings_.lineKeyFile, OpenLineKeyText(settings_), *position_));
    }

    // The search slots in order, up to the first empty one; one file's games are
    // held at a time.
    IndexedGames indexSearchFiles(const KeyLine& key) {
        Console& console = PhaseConsole();
        const Limits& limits = rules_.limits;
        std::vector<std::string> names;
        for (const std::string& name : settings_.searchFiles) {
            if (name.empty() || names.size() >= static_cast<std::size_t>(limits.searchFiles)) {
                break;
            }
            names.push_back(name);
        }
        // A slot that reads the key line given as text is no file to read ahead.
        const auto isKeyText = [this](const std::string& name) {
            return settings_.keyText && name == settings_.lineKeyFile;
        };
        std::vector<std::string> files = names;
        for (std::string& name : files) {
            if (isKeyText(name)) name.clear();
        }
        IndexedGames games;
        // The compressed files among them are decoded ahead on workers while the ones before
        // them are read; each is still read here at its turn, and the workers stop when the
        // run leaves here, however it leaves.
        // The games are replayed on workers beside this thread, and the decoders take
        // what the job count leaves.
        IndexingPipeline pipeline(key.halfmoves, IndexingWorkers(rules_.jobs));
        ReadAheadLimits aheadLimits = MachineReadAhead();
        aheadLimits.workers =
            std::min(aheadLimits.workers, rules_.jobs == 0 ? aheadLimits.workers : rules_.jobs - 1);
        ReadAhead ahead(files, aheadLimits);
        reader_.streamTo(&pipeline);
        struct Unbind {
            GameReader& reader;
            ~Unbind() { reader.streamTo(nullptr); }
        } unbind{reader_};
        ReadingProgress progress(files);
        int64_t gamesBefore = 0;
        for (std::size_t slot = 0; slot < names.size(); ++slot) {
            const std::string& name = names[slot];
            console.writeLine();
            console.writeLine(" Loading games from " + Printable(name));
            // The Line Key file is never left out for a bad move.
            const BadGamePolicy policy =
                name == settings_.lineKeyFile ? BadGamePolicy::EndRun : rules_.badGames;
            // The indexing takes games only while the run has room; a game left out takes
            // none, so then every game of the file may be needed.
            const int64_t room = IndexingRoom(games, limits);
            const int64_t keep = policy == BadGamePolicy::LeaveOut ? limits.gamesPerFile : room;
            // The file's games are indexed as they are read; the notices of the indexing come
            // after the reader's.
            FileIndexing indexing(name, room, limits, policy, notices_);
            pipeline.attach(indexing);
            OpenedText opened = isKeyText(name) ? OpenLineKeyText(settings_) : ahead.open(slot);
            if (opened.source) {
                opened.source = std::make_unique<ProgressSource>(
                    std::move(opened.source), [this, &progress, gamesBefore] {
                        progress.update(CurrentConsole(), gamesBefore + reader_.recordCount());
                    });
            }
            const Result<void, std::string> loaded = reader_.LoadGameFile(
                name, std::move(opened), static_cast<int>(std::min<int64_t>(keep, kAnyCount)),
                limits.gamesPerFile);
            if (!loaded) TerminateRun(RunFailure{loaded.error().substr(0, kMaxText), ""});
            console.writeLine(" Indexing " + std::to_string(reader_.recordCount()) + " games");
            gamesBefore += reader_.recordCount();
            pipeline.deliver(reader_.recordCount());
            games.add(ValueOrEndRun(indexing.finish(reader_.recordCount())));
            reader_.ReleaseGameFile();
        }
        progress.finish(CurrentConsole());
        return games;
    }

    // The run needs at least one indexed game.
    void announceIndexedGames(const IndexedGames& games) {
        if (games.count() == 0) TerminateRun(RunFailure{"No games to analyze", ""});
        Console& console = PhaseConsole();
        console.writeLine();
        console.writeLine(" " + std::to_string(games.count()) + " games indexed");
    }

    // The halfmove-by-halfmove matching.
    Matches matchGames(const KeyLine& key, const IndexedGames& games) {
        PhaseConsole().writeLine();
        pool_ = std::make_unique<WorkerPool>(IndexingWorkers(rules_.jobs));
        return MatchHalfmoves(key, games, *position_, notices_, kMatchImageBudget, pool_.get());
    }

    // Stop records and summary, only for the Tabbed report.
    StopSummary buildStopSummary(const IndexedGames& games, const Matches& matches) {
        if (!wants(kTabbedReportBit)) return {};
        Console& console = PhaseConsole();
        Result<std::vector<StopRecord>, std::string> records = BuildStopRecords(
            games, matches, static_cast<Perspective>(settings_.perspective), rules_.limits);
        if (!records) TerminatingError(records.error());
        console.writeLine(" Stop recs = " + std::to_string(records.value().size()));
        if (records.value().empty()) {
            // A notice: shown even when the phase lines are not.
            Beep();
            Console& notice = CurrentConsole();
            notice.writeLine();
            notice.writeLine(
                " There were no games found matching the line. To have at least one hit,");
            notice.writeLine(
                " include the Line file as one of the entries in the list of search files.");
            return {};
        }
        Result<StopSummary, std::string> summary =
            BuildStopSummary(std::move(records.value()), rules_.limits);
        if (!summary) TerminatingError(summary.error());
        console.write(" Stop summary recs = ");
        console.write(std::to_string(summary.value().lines.size()));
        console.writeLine();
        return std::move(summary.value());
    }

    // Cut, sort and merge the matched games.
    Variations buildVariations(const KeyLine& key, const IndexedGames& games,
                               const Matches& matches) {
        Console& console = PhaseConsole();
        console.writeLine();
        console.writeLine(" Truncating and sorting");
        return BuildVariations(key, games, matches, pool_.get());
    }

    // The selected reports.
    void writeReports(const RunResult& result) {
        Console& console = PhaseConsole();
        const bool append = settings_.appendReports != 0;
        if (wants(kLineReportBit)) {
            EndProgramIf(WriteLineReport(
                result, {settings_.lineReportFile, append, settings_.lineReportToStandardOutput}));
            console.writeLine();
            console.writeLine(" Report file " + Printable(settings_.lineReportFile) + " " +
                              createdOrAppended());
        }
        if (wants(kTabbedReportBit)) {
            EndProgramIf(WriteTabbedReport(result, {settings_.tabbedReportFile, append,
                                                    settings_.tabbedReportToStandardOutput}));
            console.writeLine();
            console.writeLine(" Analysis file " + Printable(settings_.tabbedReportFile) + " " +
                              createdOrAppended());
        }
    }

    // The run's objects go; " Done... " waits for Enter and the window closes. A front-end
    // that waits for nobody ends the line there.
    [[noreturn]] void finish() {
        pool_.reset();
        position_.reset();
        reporter_.reset();
        if (!CurrentConsole().interaction().waitsForEnter) {
            Console& console = PhaseConsole();
            console.writeLine();
            console.writeLine(" Done...");
            console.flush();
            EndProgram(kExitNormal, WindowEnd::Closed);
        }
        Console& console = CurrentConsole();
        console.writeLine();
        console.write(" Done... ");
        console.flush();
        ReadAnswer(kMaxText, kExitNormal);
        QuitProgram();
    }

    // The reader's keep is an int: a run without limits asks for every game of a file.
    static constexpr int64_t kAnyCount = std::numeric_limits<int>::max();

    const Settings& settings_;
    const RunRules rules_;
    PhaseClock clock_;
    // The one way the reader and the phases below the driver reach the console.
    ConsoleNotices notices_;
    std::unique_ptr<ErrorReporter> reporter_;
    std::unique_ptr<Position> position_;
    // The threads of the phases after the indexing.
    std::unique_ptr<WorkerPool> pool_;
    GameReader reader_{notices_};
};

}  // namespace

void ShowBanner() {
    Console& console = CurrentConsole();
    console.writeLine();
    console.writeLine(kMargin + "                 " + "KORVA");
    console.writeLine(kMargin + "              Version " + kVersion);
    // "Analyis" is how KORVA has always greeted its users, and tests and their scripts match
    // the banner exactly: leave the spelling as it is.
    console.writeLine(kMargin + "           Repertoire Analyis");
    console.writeLine();
    console.writeLine(kMargin + std::string(42, '_'));
}

void TerminateRun(const RunFailure& failure) {
    Console& console = CurrentConsole();
    console.writeLine();
    console.writeLine(" " + Printable(failure.text));
    if (!failure.detail.empty()) console.writeLine(" " + Printable(failure.detail));
    console.writeLine();
    if (!console.interaction().waitsForEnter) {
        console.writeLine(" Program Terminating.");
        console.flush();
        EndProgram(kExitFailedRun, WindowEnd::Closed);
    }
    console.write(" Program Terminating. Press Enter... ");
    console.flush();
    ReadAnswer(kMaxText, kExitFailedRun);
    EndProgram(kExitFailedRun, WindowEnd::Closed);
}

void RunPhases(ErrorReporter& reporter, const std::function<void()>& phases) {
    try {
        phases();
    } catch (const BrokenInvariant& broken) {
        reporter.Report(broken.codedMessage(), broken.number(), broken.reference());
    } catch (const InvariantError& inconsistency) {
        // A MatchingInconsistency, or a text routine asked what it cannot answer.
        TerminatingError(inconsistency.what());
    }
}

void RunWithSettings(const Settings& settings) {
    RunWithSettings(settings, RunRules{});
}

void RunWithSettings(const Settings& settings, const RunRules& rules) {
    AnalysisRun run(settings, rules);
    run.run();
}

void RunAnalysis() {
    SetUpConsole();
    ShowBanner();
    Settings settings;
    LoadOrBuildSettings(settings);
    RunWithSettings(settings);
}

int RunProgram(Console& console) {
    console.setInteraction(Interaction::Dialogue());
    ConsoleBinding binding(console);
    try {
        // Memory that runs out anywhere ends the run as a terminating error, never an abort.
        try {
            RunAnalysis();
        } catch (const std::bad_alloc&) {
            TerminatingError("Out of memory");
        }
    } catch (const ProgramEnd& end) {
        console.flush();
        if (end.window == WindowEnd::Closed) {
            console.restoreTitle();
        } else {
            console.markInactive();
        }
        return end.exitCode;
    }
    return kExitNormal;
}

int RunProgram(Console& console, const std::vector<std::string>& args) {
    if (args.empty()) return RunProgram(console);
    return RunCommandLine(console, args);
}

}  // namespace korva
