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
#include "gametext/game_filter.h"
#include "gametext/game_reader.h"
#include "gametext/game_set.h"
#include "gametext/read_ahead.h"
#include "reports/analysis_model.h"
#include "reports/line_report.h"
#include "reports/result_json.h"
#include "reports/result_map.h"
#include "reports/tabbed_report.h"
#include "run/indexing_pipeline.h"
#include "run/run_result.h"
#include "run/worker_pool.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_menu.h"
#include "settings/version.h"

namespace korva {

namespace {

const std::string kMargin(11, ' ');

// Where the phase lines go: the run's console, or nowhere when the front-end wants none.
Console& PhaseConsole(Console& console) {
    class Discarding final : public Console {
      public:
        void write(std::string_view) override {}
        void flush() override {}
        std::optional<std::string> readLine(std::size_t) override { return std::nullopt; }
    };
    static Discarding discarding;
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

// Shows each notice on the console and, while a search file is being read, keeps its text
// for the result: its lines, each without surrounding blanks, joined by one blank.
class RecordedNotices final : public NoticeSink {
  public:
    explicit RecordedNotices(Console& console) : console_(console) {}
    void show(const Notice& notice) override {
        console_.show(notice);
        if (into_ == nullptr) return;
        std::string text;
        for (const std::string& line : notice.lines) {
            const std::size_t first = line.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            if (!text.empty()) text += ' ';
            text.append(line, first, line.find_last_not_of(' ') - first + 1);
        }
        into_->push_back(std::move(text));
    }
    // Where the notices' texts go from now on; nullptr for nowhere.
    void recordInto(std::vector<std::string>* into) { into_ = into; }

  private:
    ConsoleNotices console_;
    std::vector<std::string>* into_ = nullptr;
};

// One analysis run after the settings step: the run-wide objects and one function a phase.
// Each phase makes its value from the values of the phases before it, so their order is
// that of their types; the writers read the run's result at the end.
class AnalysisRun {
  public:
    AnalysisRun(Console& console, const Settings& settings, const RunRules& rules,
                const ResultOutputs& outputs)
        : console_(console), settings_(settings), rules_(rules), outputs_(outputs) {
        // The error reporter, then the position in its initial state.
        reporter_ = std::make_unique<ErrorReporter>();
        position_ = std::make_unique<Position>();
    }

    [[noreturn]] void run() {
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
            variations = leaveOutSmallVariations(std::move(variations));
            const RunResult result{std::move(key), std::move(games), std::move(matches),
                                   std::move(summary), std::move(variations)};
            writeReports(result);
            clock_.lap("reports");
            clock_.total();
        });
        finish();
    }

  private:
    const char* createdOrAppended() const {
        return settings_.appendReports ? "appended" : "created";
    }
    // A phase that failed ends the run with its failure.
    template <typename T>
    T ValueOrEndRun(Result<T, RunFailure> result) {
        if (!result) TerminateRun(console_, result.error());
        return std::move(result.value());
    }
    // A report that could not be written ends the program there, with its message.
    void EndProgramIf(const Result<void, std::string>& written) {
        if (!written) TerminatingError(console_, written.error());
    }
    Console& phases() { return PhaseConsole(console_); }
    bool wantsResult() const { return !outputs_.jsonFile.empty() || !outputs_.mapFile.empty(); }

    // The key line. From here on every replay stops at the key line's length.
    KeyLine loadKeyLine() {
        return ValueOrEndRun(
            LoadKeyLine(settings_.lineKeyFile, OpenLineKeyText(settings_), *position_));
    }

    // The search slots in order, up to the first empty one; one file's games are
    // held at a time.
    IndexedGames indexSearchFiles(const KeyLine& key) {
        Console& console = phases();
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
        // One pool of workers serves the pieces of big files and, later, the phases.
        if (!pool_) pool_ = std::make_unique<WorkerPool>(IndexingWorkers(rules_.jobs));
        IndexingPipeline pipeline(key.halfmoves, IndexingWorkers(rules_.jobs), pool_.get());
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
            AnalysisModel::SearchFile& record = files_.emplace_back();
            record.name = name;
            notices_.recordInto(&record.notices);
            console.writeLine();
            console.writeLine(" Loading games from " + Printable(name));
            // The Line Key file is never left out, for a bad move or by the filters.
            reader_.setFilter(name == settings_.lineKeyFile ? nullptr : &rules_.filter);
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
            const auto showProgress = [this, &progress, gamesBefore] {
                progress.update(console_, gamesBefore + reader_.recordCount());
            };
            InputFile* const regular = opened.source ? opened.source->regularFile() : nullptr;
            const std::size_t pieceBytes =
                regular != nullptr
                    ? pipeline.pieceBytes(regular->size(),
                                          limits.gamesPerFile != Limits::None().gamesPerFile)
                    : 0;
            const int keepCount = static_cast<int>(std::min<int64_t>(keep, kAnyCount));
            Result<void, std::string> loaded = Success{};
            if (pieceBytes > 0) {
                // A big plain file is read in pieces side by side.
                loaded = reader_.LoadGameFileInPieces(name, std::move(opened), pipeline, pieceBytes,
                                                      keepCount, limits.gamesPerFile, showProgress);
            } else {
                if (opened.source) {
                    opened.source =
                        std::make_unique<ProgressSource>(std::move(opened.source), showProgress);
                }
                loaded =
                    reader_.LoadGameFile(name, std::move(opened), keepCount, limits.gamesPerFile);
            }
            if (!loaded) TerminateRun(console_, RunFailure{loaded.error().substr(0, kMaxText), ""});
            console.writeLine(" Indexing " + std::to_string(reader_.recordCount()) + " games");
            gamesBefore += reader_.recordCount();
            pipeline.deliver(reader_.recordCount());
            IndexedFile indexed = ValueOrEndRun(indexing.finish(reader_.recordCount()));
            notices_.recordInto(nullptr);
            const GameReader::ReadCounts& counts = reader_.readCounts();
            record.gamesRead = counts.delimited;
            record.gamesIndexed = indexed.games.count();
            record.leftOut.tooLong = counts.tooLong;
            record.leftOut.setUp = counts.setUp;
            // Games without moves and games in which move 1 was not found: neither has a
            // move to index.
            record.leftOut.noMoves = counts.noMoves + counts.noMoveOne;
            record.leftOut.badMove = static_cast<int64_t>(indexed.leftOut.size());
            record.leftOut.filtered = reader_.filteredCount();
            games.add(std::move(indexed));
            if (rules_.filter.any()) {
                console.writeLine(" Games left out by the filters: " +
                                  std::to_string(reader_.filteredCount()));
            }
            reader_.ReleaseGameFile();
        }
        progress.finish(console_);
        return games;
    }

    // The run needs at least one indexed game.
    void announceIndexedGames(const IndexedGames& games) {
        if (games.count() == 0) TerminateRun(console_, RunFailure{"No games to analyze", ""});
        Console& console = phases();
        console.writeLine();
        console.writeLine(" " + std::to_string(games.count()) + " games indexed");
    }

    // The halfmove-by-halfmove matching.
    Matches matchGames(const KeyLine& key, const IndexedGames& games) {
        phases().writeLine();
        if (!pool_) pool_ = std::make_unique<WorkerPool>(IndexingWorkers(rules_.jobs));
        return MatchHalfmoves(key, games, *position_, notices_, kMatchImageBudget, pool_.get());
    }

    // Stop records and summary, for the Tabbed report and the result; only the Tabbed report
    // shows them on the console.
    StopSummary buildStopSummary(const IndexedGames& games, const Matches& matches) {
        if (!settings_.reports.tabbed) {
            return wantsResult() ? quietStopSummary(games, matches) : StopSummary{};
        }
        Console& console = phases();
        Result<std::vector<StopRecord>, std::string> records =
            BuildStopRecords(games, matches, settings_.perspective, rules_.limits, pool_.get());
        if (!records) TerminatingError(console_, records.error());
        console.writeLine(" Stop recs = " + std::to_string(records.value().size()));
        if (records.value().empty()) {
            // A notice: shown even when the phase lines are not.
            Beep(console_);
            Console& notice = console_;
            notice.writeLine();
            notice.writeLine(
                " There were no games found matching the line. To have at least one hit,");
            notice.writeLine(
                " include the Line file as one of the entries in the list of search files.");
            return {};
        }
        Result<StopSummary, std::string> summary =
            BuildStopSummary(std::move(records.value()), summaryTexts(), pool_.get());
        if (!summary) TerminatingError(console_, summary.error());
        console.write(" Stop summary recs = ");
        console.write(std::to_string(summary.value().lines.size()));
        console.writeLine();
        return std::move(summary.value());
    }

    SummaryTexts summaryTexts() const {
        return rules_.limits.classic ? SummaryTexts::kCut : SummaryTexts::kWhole;
    }

    StopSummary quietStopSummary(const IndexedGames& games, const Matches& matches) {
        Result<std::vector<StopRecord>, std::string> records =
            BuildStopRecords(games, matches, settings_.perspective, rules_.limits, pool_.get());
        if (!records) TerminatingError(console_, records.error());
        Result<StopSummary, std::string> summary =
            BuildStopSummary(std::move(records.value()), summaryTexts(), pool_.get());
        if (!summary) TerminatingError(console_, summary.error());
        return std::move(summary.value());
    }

    // Cut, sort and merge the matched games.
    Variations buildVariations(const KeyLine& key, const IndexedGames& games,
                               const Matches& matches) {
        Console& console = phases();
        console.writeLine();
        console.writeLine(" Truncating and sorting");
        return BuildVariations(key, games, matches, pool_.get());
    }

    // With a least number of games, the variations of fewer are left out of the Line report,
    // the JSON and the map, with a line saying how many.
    Variations leaveOutSmallVariations(Variations variations) {
        if (rules_.minGames <= 1) return variations;
        variations = LeaveOutSmallVariations(std::move(variations), rules_.minGames);
        phases().writeLine(" Variations of fewer than " + std::to_string(rules_.minGames) +
                           " games left out: " + std::to_string(variations.leftOut) + " (" +
                           std::to_string(variations.leftOutGames) + " games)");
        return variations;
    }

    // The selected reports.
    void writeReports(const RunResult& result) {
        Console& console = phases();
        const bool append = settings_.appendReports;
        if (settings_.reports.line) {
            EndProgramIf(WriteLineReport(
                result, {settings_.lineReportFile, append, settings_.lineReportToStandardOutput,
                         rules_.limits.classic}));
            console.writeLine();
            console.writeLine(" Report file " + Printable(settings_.lineReportFile) + " " +
                              createdOrAppended());
        }
        if (settings_.reports.tabbed) {
            EndProgramIf(WriteTabbedReport(result, {settings_.tabbedReportFile, append,
                                                    settings_.tabbedReportToStandardOutput}));
            console.writeLine();
            console.writeLine(" Analysis file " + Printable(settings_.tabbedReportFile) + " " +
                              createdOrAppended());
        }
        if (wantsResult()) writeResult(result);
    }

    // The JSON and the map, from one model of the result.
    void writeResult(const RunResult& result) {
        Console& console = phases();
        const AnalysisModel model =
            BuildAnalysisModel({settings_, outputs_.settings, result, files_, pool_.get()});
        const std::string json = ResultJsonText(model);
        if (!outputs_.jsonFile.empty()) {
            EndProgramIf(
                WriteResultFile({outputs_.jsonFile, false, outputs_.jsonFile == "-"}, json));
            console.writeLine();
            console.writeLine(" JSON file " + Printable(outputs_.jsonFile) + " created");
        }
        if (!outputs_.mapFile.empty()) {
            EndProgramIf(WriteResultFile({outputs_.mapFile, false, outputs_.mapFile == "-"},
                                         ResultMapPage(model, json)));
            console.writeLine();
            console.writeLine(" Map file " + Printable(outputs_.mapFile) + " created");
        }
    }

    // The run's objects go; " Done... " waits for Enter and the window closes. A front-end
    // that waits for nobody ends the line there.
    [[noreturn]] void finish() {
        pool_.reset();
        position_.reset();
        reporter_.reset();
        if (!console_.interaction().waitsForEnter) {
            Console& console = phases();
            console.writeLine();
            console.writeLine(" Done...");
            console.flush();
            EndProgram(kExitNormal, WindowEnd::Closed);
        }
        Console& console = console_;
        console.writeLine();
        console.write(" Done... ");
        console.flush();
        ReadAnswer(console, kMaxText, kExitNormal);
        QuitProgram();
    }

    // The reader's keep is an int: a run without limits asks for every game of a file.
    static constexpr int64_t kAnyCount = std::numeric_limits<int>::max();

    // The console the front-end gave the run: every line of the run goes there.
    Console& console_;
    const Settings& settings_;
    const RunRules rules_;
    const ResultOutputs outputs_;
    PhaseClock clock_;
    // The one way the reader and the phases below the driver reach the console.
    RecordedNotices notices_{console_};
    // The search files as they were read, for the result.
    std::vector<AnalysisModel::SearchFile> files_;
    std::unique_ptr<ErrorReporter> reporter_;
    std::unique_ptr<Position> position_;
    // The threads of the phases after the indexing.
    std::unique_ptr<WorkerPool> pool_;
    GameReader reader_{notices_};
};

}  // namespace

void ShowBanner(Console& console) {
    console.writeLine();
    console.writeLine(kMargin + "                 " + "KORVA");
    console.writeLine(kMargin + "              Version " + kVersion);
    // "Analyis" is how KORVA has always greeted its users, and tests and their scripts match
    // the banner exactly: leave the spelling as it is.
    console.writeLine(kMargin + "           Repertoire Analyis");
    console.writeLine();
    console.writeLine(kMargin + std::string(42, '_'));
}

void TerminateRun(Console& console, const RunFailure& failure) {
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
    ReadAnswer(console, kMaxText, kExitFailedRun);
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

void RunBeforeThePhases(const std::function<void()>& step) {
    try {
        step();
    } catch (const InvariantError& broken) {
        TerminatingError(broken.what());
    }
}

void RunWithSettings(Console& console, const Settings& settings) {
    RunWithSettings(console, settings, RunRules{});
}

void RunWithSettings(Console& console, const Settings& settings, const RunRules& rules) {
    RunWithSettings(console, settings, rules, ResultOutputs{});
}

void RunWithSettings(Console& console, const Settings& settings, const RunRules& rules,
                     const ResultOutputs& outputs) {
    AnalysisRun run(console, settings, rules, outputs);
    run.run();
}

void RunAnalysis(Console& console) {
    console.setUp();
    ShowBanner(console);
    SettingsRecord record;
    RunBeforeThePhases([&] { LoadOrBuildSettings(console, record); });
    const Settings settings = ToSettings(record);
    // Before any file is read: no report may overwrite an input or the other report.
    if (const std::optional<std::string> clash =
            ClashingReport(settings, std::string(kSettingsFileName))) {
        TerminateRun(console, RunFailure{ReportClashText(*clash), ""});
    }
    RunWithSettings(console, settings);
}

int RunProgram(Console& console) {
    console.setInteraction(Interaction::Dialogue());
    ConsoleBinding binding(console);
    try {
        // Memory that runs out anywhere ends the run as a terminating error, never an abort.
        try {
            RunAnalysis(console);
        } catch (const std::bad_alloc&) {
            TerminatingError(console, "Out of memory");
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
