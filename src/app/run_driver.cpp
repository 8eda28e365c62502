#include "app/run_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line_run.h"
#include "app/reading_progress.h"
#include "chess/broken_invariant.h"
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
#include "reports/analysis_model.h"
#include "reports/line_report.h"
#include "reports/result_json.h"
#include "reports/result_map.h"
#include "reports/tabbed_report.h"
#include "run/game_table.h"
#include "run/key_line.h"
#include "run/matching.h"
#include "run/matching_inconsistency.h"
#include "run/result_positions.h"
#include "run/stop_summary.h"
#include "run/variation_table.h"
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

// Shows each notice on the console and, while a search file is being read, keeps its text
// for the result: its lines, each without surrounding blanks, joined by one blank.
class RecordedNotices final : public NoticeSink {
  public:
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
class AnalysisRun {
  public:
    AnalysisRun(const Settings& settings, const ResultOutputs& outputs)
        : settings_(settings), outputs_(outputs) {
        // The table, then the error reporter, then the position in its initial state.
        InitGameTable(table_);
        reporter_ = std::make_unique<ErrorReporter>();
        position_ = std::make_unique<Position>();
    }

    [[noreturn]] void run() {
        RunPhases(*reporter_, [this] {
            loadKeyLine();
            clock_.lap("key line");
            indexSearchFiles();
            clock_.lap("indexing");
            announceIndexedGames();
            matchGames();
            clock_.lap("matching");
            buildStopRecords();
            clock_.lap("stops");
            buildVariations();
            clock_.lap("variations");
            writeReports();
            clock_.lap("reports");
            clock_.total();
        });
        finish();
    }

  private:
    bool wants(int16_t bit) const { return (settings_.reports & bit) != 0; }
    bool wantsResult() const { return !outputs_.jsonFile.empty() || !outputs_.mapFile.empty(); }
    const char* createdOrAppended() const {
        return settings_.appendReports ? "appended" : "created";
    }
    // A phase that failed ends the run with its failure.
    static void EndRunIf(const std::optional<RunFailure>& failure) {
        if (failure) TerminateRun(*failure);
    }
    // A report that could not be written ends the program there, with its message.
    static void EndProgramIf(const std::optional<std::string>& message) {
        if (message) TerminatingError(*message);
    }

    // The key line. From here on every replay stops at the key line's length.
    void loadKeyLine() { EndRunIf(LoadKeyLine(settings_, table_, *position_)); }

    // The search slots in order, up to the first empty one; one file's games are
    // held at a time.
    void indexSearchFiles() {
        Console& console = PhaseConsole();
        std::vector<std::string> names;
        for (const std::string& name : settings_.searchFiles) {
            if (name.empty()) break;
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
        // The compressed files among them are decoded ahead on workers while the ones before
        // them are read; each is still read here at its turn, and the workers stop when the
        // run leaves here, however it leaves.
        ReadAhead ahead(files, MachineReadAhead());
        ReadingProgress progress(files);
        int64_t gamesBefore = 0;
        for (std::size_t slot = 0; slot < names.size(); ++slot) {
            const std::string& name = names[slot];
            table_.currentFile = name.substr(0, kMaxFileName);
            AnalysisModel::SearchFile& file = files_.emplace_back();
            file.name = name;
            notices_.recordInto(&file.notices);
            console.writeLine();
            console.writeLine(" Loading games from " + name);
            // IndexGames takes games only while the table has room.
            OpenedText opened = isKeyText(name) ? OpenLineKeyText(settings_) : ahead.open(slot);
            if (opened.source) {
                opened.source = std::make_unique<ProgressSource>(
                    std::move(opened.source), [this, &progress, gamesBefore] {
                        progress.update(CurrentConsole(), gamesBefore + reader_.recordCount());
                    });
            }
            if (std::optional<std::string> failed =
                    reader_.LoadGameFile(name, std::move(opened), kMaxGames - table_.count())) {
                TerminateRun(RunFailure{failed->substr(0, kMaxText), ""});
            }
            console.writeLine(" Indexing " + std::to_string(reader_.recordCount()) + " games");
            const int before = table_.count();
            gamesBefore += reader_.recordCount();
            EndRunIf(IndexGames(table_, reader_, *position_, notices_));
            notices_.recordInto(nullptr);
            file.gamesIndexed = table_.count() - before;
            const GameReader::ReadCounts& counts = reader_.readCounts();
            file.gamesRead = counts.delimited;
            file.leftOut.tooLong = counts.tooLong;
            file.leftOut.setUp = counts.setUp;
            file.leftOut.noMoves = counts.noMoveOne;
            reader_.ReleaseGameFile();
        }
        progress.finish(CurrentConsole());
    }

    // The run needs at least one indexed game.
    void announceIndexedGames() {
        if (table_.count() == 0) TerminateRun(RunFailure{"No games to analyze", ""});
        Console& console = PhaseConsole();
        console.writeLine();
        console.writeLine(" " + std::to_string(table_.count()) + " games indexed");
    }

    // The game set over the indexed games, then the halfmove-by-halfmove matching.
    void matchGames() {
        set_ = CreateGameSet(1, table_.count());
        PhaseConsole().writeLine();
        MatchHalfmoves(table_, set_, *position_, notices_);
        // The games that stood on the key line's positions, while their texts are whole.
        if (wantsResult()) keyPositions_ = CountKeyLinePositions(table_, *position_);
    }

    // Stop records and summary, for the Tabbed report and the result; only the Tabbed report
    // shows them on the console.
    void buildStopRecords() {
        if (!wants(kTabbedReportBit)) {
            if (wantsResult()) buildQuietStopSummary();
            return;
        }
        Console& console = PhaseConsole();
        Result<std::vector<StopRecord>, std::string> records =
            BuildStopRecords(table_, set_, settings_);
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
            return;
        }
        Result<StopSummary, std::string> summary = BuildStopSummary(std::move(records.value()));
        if (!summary) TerminatingError(summary.error());
        summary_ = std::move(summary.value());
        if (wantsResult()) summaryFens_ = SummaryLineFens(summary_, table_, *position_);
        console.write(" Stop summary recs = ");
        console.write(std::to_string(summary_.lines.size()));
        console.writeLine();
    }

    void buildQuietStopSummary() {
        Result<std::vector<StopRecord>, std::string> records =
            BuildStopRecords(table_, set_, settings_);
        if (!records) TerminatingError(records.error());
        Result<StopSummary, std::string> summary = BuildStopSummary(std::move(records.value()));
        if (!summary) TerminatingError(summary.error());
        summary_ = std::move(summary.value());
        summaryFens_ = SummaryLineFens(summary_, table_, *position_);
    }

    // Cut, sort and merge the matched games.
    void buildVariations() {
        Console& console = PhaseConsole();
        console.writeLine();
        console.writeLine(" Truncating and sorting");
        variations_ = BuildVariationTable(table_);
    }

    // The key line's summary lines are marked, then the selected reports written.
    void writeReports() {
        Console& console = PhaseConsole();
        if (table_.keyEntry > 0) MarkKeyLineSummary(summary_, table_);
        if (wants(kLineReportBit)) {
            EndProgramIf(WriteLineReport(table_, variations_, settings_));
            console.writeLine();
            console.writeLine(" Report file " + settings_.lineReportFile + " " +
                              createdOrAppended());
        }
        if (wants(kTabbedReportBit)) {
            EndProgramIf(WriteTabbedReport(table_, summary_, settings_));
            console.writeLine();
            console.writeLine(" Analysis file " + settings_.tabbedReportFile + " " +
                              createdOrAppended());
        }
        if (wantsResult()) writeResult();
    }

    // The JSON and the map, from one model of the result.
    void writeResult() {
        Console& console = PhaseConsole();
        const AnalysisModel model = BuildAnalysisModel(
            {settings_, outputs_.settings, table_, summary_, keyPositions_, summaryFens_, files_});
        const std::string json = ResultJsonText(model);
        if (!outputs_.jsonFile.empty()) {
            EndProgramIf(WriteResultFile(outputs_.jsonFile, json, outputs_.jsonFile == "-"));
            console.writeLine();
            console.writeLine(" JSON file " + outputs_.jsonFile + " created");
        }
        if (!outputs_.mapFile.empty()) {
            EndProgramIf(WriteResultFile(outputs_.mapFile, ResultMapPage(model, json),
                                         outputs_.mapFile == "-"));
            console.writeLine();
            console.writeLine(" Map file " + outputs_.mapFile + " created");
        }
    }

    // The run's objects go; " Done... " waits for Enter and the window closes. A front-end
    // that waits for nobody ends the line there.
    [[noreturn]] void finish() {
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

    const Settings& settings_;
    const ResultOutputs outputs_;
    PhaseClock clock_;
    // The one way the reader and the phases below the driver reach the console.
    RecordedNotices notices_;
    GameTable table_;
    std::unique_ptr<ErrorReporter> reporter_;
    std::unique_ptr<Position> position_;
    GameReader reader_{notices_};
    GameSet set_;
    StopSummary summary_;
    VariationResults variations_;
    std::vector<AnalysisModel::SearchFile> files_;
    std::vector<KeyLinePosition> keyPositions_;
    std::vector<std::string> summaryFens_;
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
    console.writeLine(" " + failure.text);
    if (!failure.detail.empty()) console.writeLine(" " + failure.detail);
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
    } catch (const MatchingInconsistency& inconsistency) {
        TerminatingError(inconsistency.what());
    }
}

void RunWithSettings(const Settings& settings) {
    RunWithSettings(settings, ResultOutputs{});
}

void RunWithSettings(const Settings& settings, const ResultOutputs& outputs) {
    AnalysisRun run(settings, outputs);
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
        RunAnalysis();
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
