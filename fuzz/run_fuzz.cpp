// The whole run, from the key line to " Done... ", on any Line Key file, one to three game
// collections and the settings that change what a run does (perspective, reports, append).
//
// Input: the first byte holds the settings (bits below); the rest is split at the byte 0x1E
// into the Line Key file and up to three collections (further separators stay inside the
// third). Every prompt of the run is answered with Enter.
//
// The run is checked against a model of it built here from KORVA's own reader and position,
// with the rest written plainly from the rules: a table of replayed games, the backward
// matching over whole board images, the variation table, the stop records and summary, and
// the two reports. Checked after every input:
//   - the run ends only as the program may end: after " Done... " (exit 0), through a
//     terminated run (exit 1) or a terminating error confirmed with Enter (exit 1), with the
//     console text the model expects, every line of it;
//   - at " Done... " the selected reports exist and hold what the model expects; every line
//     of the Line report reads back through the reader as one game whose moves replay;
//   - the counters agree: the totals of the Line report add up to the games matched, no exact
//     count exceeds its total, the counts of the stop summary add up to the stop records, and
//     both reports list the same variations with the same counts;
//   - a report the run did not write is left as it was;
//   - equal boards have equal position keys.
// A broken property aborts, so the fuzzer keeps the input.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_driver.h"
#include "chess/move_error.h"
#include "chess/position.h"
#include "console/program_end.h"
#include "console/text_util.h"
#include "fuzz_support.h"
#include "gametext/byte_source.h"
#include "gametext/game_reader.h"
#include "gametext/line_source.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

using namespace korva;

namespace {

constexpr uint8_t kPartSeparator = 0x1E;
constexpr std::size_t kMaxToken = 8;

// SettingsRecord byte.
constexpr uint8_t kPerspectiveBits = 0x03;  // 0 White, 1 Black, 2 and 3 Both
constexpr uint8_t kReportShift = 2;         // 0 both, 1 Line, 2 Tabbed, 3 none
constexpr uint8_t kAppendBit = 0x10;
constexpr uint8_t kKeyInSearchBit = 0x20;  // the Line Key file is search file 1
constexpr uint8_t kOldReportsBit = 0x40;   // the reports exist before the run
constexpr uint8_t kMissingFileBit = 0x80;  // a last search slot names no file

const std::string kKeyFile = "Key.txt";
const std::string kLineFile = "LineRpt1.txt";
const std::string kTabbedFile = "LineRpt2.txt";
const std::string kMissingFile = "Missing.pgn";
const std::string kOldLine = "Old line report\n";
const std::string kOldTabbed = "Old tabbed report\n";

struct Scenario {
    SettingsRecord settings;
    std::vector<std::pair<std::string, std::string>> files;
    bool oldReports = false;
};

Scenario MakeScenario(const uint8_t* data, std::size_t size) {
    Scenario s;
    const uint8_t flags = data[0];
    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == kPartSeparator && parts.size() < 4) {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    SettingsRecord& st = s.settings;
    st.versionTag = kVersionTag;
    const int perspective = flags & kPerspectiveBits;
    st.perspective = static_cast<uint8_t>(perspective == 3 ? kPerspectiveBoth : perspective);
    const int reports = (flags >> kReportShift) & 3;
    // A settings file can hold any value; the dialogue offers 1, 2 and 3.
    st.reports = static_cast<int16_t>(reports == 0 ? 3 : reports == 3 ? 0 : reports);
    st.appendReports = (flags & kAppendBit) ? 1 : 0;
    st.lineKeyFile = kKeyFile;
    st.lineReportFile = kLineFile;
    st.tabbedReportFile = kTabbedFile;
    s.oldReports = (flags & kOldReportsBit) != 0;
    s.files.emplace_back(kKeyFile, parts[0]);
    std::size_t slot = 0;
    if (flags & kKeyInSearchBit) st.searchFiles[slot++] = kKeyFile;
    for (std::size_t p = 1; p < parts.size(); ++p) {
        std::string name = "Games" + std::to_string(p) + ".pgn";
        s.files.emplace_back(name, parts[p]);
        st.searchFiles[slot++] = name;
    }
    if (flags & kMissingFileBit) st.searchFiles[slot++] = kMissingFile;
    return s;
}

void WriteFile(const std::string& name, const std::string& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) fuzz::Fail("cannot write an input file");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fuzz::Fail("cannot write an input file");
    }
    std::fclose(f);
}

std::optional<std::string> ReadFile(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    char block[4096];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    std::fclose(f);
    return bytes;
}

// ---------------------------------------------------------------------------------------
// The model of the run.

struct ReplayedGame {
    std::string text;   // the move text as the reader gave it
    int halfmoves = 0;  // halfmoves replayed
    // For halfmove i (1 to halfmoves): where its token ends in the text (past its blank),
    // the token as played (at most 8 characters), the key and the board with marks cleared.
    std::vector<std::size_t> ends{0};
    std::vector<std::string> tokens{""};
    std::vector<uint16_t> keys{0};
    std::vector<BoardImage> images{BoardImage{}};
    int depth = 0;  // matchDepth
};

std::string MoveLabelText(int i, std::string_view token) {
    std::string label = "(" + std::to_string(i % 2 == 1 ? i / 2 + 1 : i / 2);
    label += i % 2 == 1 ? "." : "...";
    label += token;
    label += ") ";
    return label;
}

// Replays a move text from the initial position, at most limit halfmoves (no limit when
// limit is negative), as the run's replay does. Gives the failure text of a bad move.
std::optional<std::string> Replay(std::string text, int limit, Position& position,
                                  ReplayedGame& game) {
    game = ReplayedGame{};
    game.text = std::move(text);
    const std::string& t = game.text;
    std::size_t room = static_cast<std::size_t>(std::count(t.begin(), t.end(), ' ')) + 2;
    if (limit >= 0) room = std::min(room, static_cast<std::size_t>(limit) + 1);
    game.ends.reserve(room);
    game.tokens.reserve(room);
    game.keys.reserve(room);
    game.images.reserve(room);
    position.reset();
    int i = 0;
    std::size_t p = 0;
    while (p < t.size()) {
        std::size_t blank = t.find(' ', p);
        std::size_t end = blank == std::string::npos ? t.size() : blank;
        std::string_view token = std::string_view(t).substr(p, std::min(end - p, kMaxToken));
        ++i;
        const MoveError code = ApplyMoveToken(position, token);
        if (code == kNoMoveError) {
            game.ends.push_back(std::min(end + 1, t.size()));
            game.tokens.emplace_back(token);
            game.keys.push_back(position.positionKey());
            BoardImage image;
            position.copyImage(image, true);
            game.images.push_back(image);
        } else {
            if (!IsEnPassantRemark(token)) {
                std::string message = MoveLabelText(i, token) + "bad move : ";
                message += moveErrorText(code);
                if (message.size() > kMaxText) message.resize(kMaxText);
                return message;
            }
            --i;  // a remark, not a halfmove
        }
        p = end + 1;
        if (p >= t.size()) break;
        if (limit >= 0 && i >= limit) break;
    }
    game.halfmoves = i;
    if (static_cast<std::size_t>(i) + 1 != game.ends.size()) {
        fuzz::Fail("the model's replay lost count of its halfmoves");
    }
    return std::nullopt;
}

// A console that keeps what is written and answers every read with Enter.
class AnsweringConsole : public Console {
  public:
    void write(std::string_view text) override { output.append(text); }
    void flush() override {}
    std::optional<std::string> readLine(std::size_t) override {
        if (++reads > 100000) fuzz::Fail("the run keeps asking for answers");
        return std::string();
    }
    std::string output;
    int reads = 0;
};

struct ModelVariation {
    std::string text;
    int depth = 0;
    int total = 1;
    int exact = 1;
    const ReplayedGame* game = nullptr;  // the game whose entry holds the variation
};

struct StopRec {
    int depth = 0;
    uint16_t keyAt = 0;
    uint16_t keyAfter = 0;
    std::string move;
};

struct SummarySlot {
    uint16_t keyAfter = 0;
    int played = 0;
    std::set<std::string> moves;  // every text a record of the slot has
};

struct Summary {
    int depth = 0;
    uint16_t keyAt = 0;
    std::vector<SummarySlot> slots;  // most played first
    bool marked = false;
};

enum class EndKind { Done, Terminated, TerminatingError };

// What the run must do.
struct Expected {
    EndKind end = EndKind::Done;
    std::string console;
    // False when a departure's records have several texts: the summary line may show any
    // of them (the first after the sort), so such lines are checked slot by slot.
    bool exact = true;
    int matched = 0;
    std::vector<ModelVariation> variations;  // the survivors, in report order
    int keyVariation = -1;
    std::vector<StopRec> stops;
    std::vector<Summary> summary;
    int keyHalfmoves = 0;
    int maxTotal = 0;
    int maxExact = 0;
};

// One character for lines 1 to 61; two from line 62 on ("aa", ..., "aZ", "ba", ...); three
// from line 3783 on (no fuzzed run comes near).
std::string SummaryLabelChar(int n) {
    auto one = [](int k) {  // k from 0 to 60
        return k < 26   ? static_cast<char>('a' + k)
               : k < 35 ? static_cast<char>('1' + k - 26)
                        : static_cast<char>('A' + k - 35);
    };
    if (n <= 61) return std::string(1, one(n - 1));
    return std::string{one((n - 62) / 61), one((n - 62) % 61)};
}

std::string HalfmoveNumber(int m) {
    return std::to_string((m - 1) / 2 + 1) + (m % 2 == 1 ? "." : "...");
}

// A text from a file as the console shows it: every control character as "?".
std::string Shown(std::string text) {
    for (char& c : text) {
        if ((c >= 0 && c < ' ') || c == '\x7f') c = '?';
    }
    return text;
}

std::string Terminate(const std::string& text, const std::string& detail = "") {
    std::string out = "\n " + Shown(text) + "\n";
    if (!detail.empty()) out += " " + Shown(detail) + "\n";
    return out + "\n Program Terminating. Press Enter... ";
}

std::string TerminatingErrorText(const std::string& message) {
    return "\nTerminating Error: " + Shown(message.substr(0, kMaxText)) +
           "\nPress Enter to Halt...";
}

class Model {
  public:
    Expected build(const Scenario& s) {
        keys_.clear();
        Expected x;
        std::string& out = x.console;
        const SettingsRecord& st = s.settings;

        // The key line: the first game of the file.
        ReplayedGame key;
        {
            // Read as the run reads it: by its content, plain or compressed.
            OpenedText opened = OpenGameText(kKeyFile);
            if (!opened.source) fuzz::Fail("the model could not open the Line Key file");
            LineSource file(std::move(opened.source));
            ReaderBuffers buffers;
            PrepareReader(buffers);
            ReadGameResult read = ReadGame(file, buffers);
            if (!read.game) {
                static const char* const kReasons[] = {
                    "",
                    "Data from terminator to EOF.",
                    "Line too long.",
                    "Line not terminated.",
                    "Line has no valid move 1.",
                    "Compressed data damaged.",
                };
                if (read.reason < 1 || read.reason > 5 || file.readFailed()) {
                    fuzz::Fail("the reader gave no reason");
                }
                std::string number = read.lines >= 100
                                         ? "**"
                                         : FormatZeroPadded(static_cast<int16_t>(read.lines), 2);
                out += Terminate("Error (" + kKeyFile + " line #" + number + "). ",
                                 kReasons[read.reason]);
                x.end = EndKind::Terminated;
                return x;
            }
            if (auto bad = Replay(ExtractMoveText(*read.game), -1, position_, key)) {
                out += Terminate(*bad, "Error occurred in " + kKeyFile);
                x.end = EndKind::Terminated;
                return x;
            }
        }
        const int K = key.halfmoves;
        x.keyHalfmoves = K;
        noteKey(key.images.back(), key.keys.back());

        // The search files, up to the first empty slot.
        games_.clear();
        for (const std::string& name : st.searchFiles) {
            if (name.empty()) break;
            out += "\n Loading games from " + name + "\n";
            GameReader reader;
            AnsweringConsole notices;
            std::string failed;
            {
                ConsoleBinding binding(notices);
                if (Result<void, std::string> loaded = reader.LoadGameFile(name); !loaded) {
                    failed = loaded.error();
                }
            }
            out += notices.output;
            if (!failed.empty()) {
                out += Terminate(failed.substr(0, kMaxText));
                x.end = EndKind::Terminated;
                return x;
            }
            out += " Indexing " + std::to_string(reader.recordCount()) + " games\n";
            if (games_.size() + reader.recordCount() > 8000) {
                fuzz::Fail("the input holds more games than a fuzz input should");
            }
            for (int i = 1; i <= reader.recordCount(); ++i) {
                games_.emplace_back();
                if (auto bad = Replay(reader.ExtractMoveText(i), K, position_, games_.back())) {
                    out += Terminate(*bad, "Error occurred in " + name);
                    x.end = EndKind::Terminated;
                    return x;
                }
                const ReplayedGame& g = games_.back();
                for (int h = 1; h <= g.halfmoves; ++h) noteKey(g.images[h], g.keys[h]);
            }
        }
        checkKeys();
        if (games_.empty()) {
            out += Terminate("No games to analyze");
            x.end = EndKind::Terminated;
            return x;
        }
        out += "\n " + std::to_string(games_.size()) + " games indexed\n\n";

        // The matching, from the key line's last halfmove back to the first, on whole boards.
        std::set<BoardImage> targets{key.images.back()};
        for (int h = K; h >= 1; --h) {
            out += " Working on Halfmove " + std::to_string(h) + "\n";
            for (ReplayedGame& g : games_) {
                if (g.depth == 0 && g.halfmoves >= h && targets.count(g.images[h])) g.depth = h;
            }
            targets.clear();
            if (h > 1) {
                for (const ReplayedGame& g : games_) {
                    if (g.depth > 0) targets.insert(g.images[h - 1]);
                }
            }
        }
        for (const ReplayedGame& g : games_) x.matched += g.depth > 0;

        // Stop records and summary.
        const bool line = (st.reports & kLineReportBit) != 0;
        const bool tabbed = (st.reports & kTabbedReportBit) != 0;
        if (tabbed) {
            for (const ReplayedGame& g : games_) {
                const int h = g.depth;
                if (h < 1 || h >= g.halfmoves) continue;
                const bool taken = st.perspective == kPerspectiveBoth ||
                                   (st.perspective == kPerspectiveWhite && h % 2 == 1) ||
                                   (st.perspective == kPerspectiveBlack && h % 2 == 0);
                if (taken) x.stops.push_back({h, g.keys[h], g.keys[h + 1], g.tokens[h + 1]});
            }
            // The list holds a record for every game of the table: it is never full.
            out += " Stop recs = " + std::to_string(x.stops.size()) + "\n";
            if (x.stops.empty()) {
                out +=
                    "\a\n There were no games found matching the line. To have at least one "
                    "hit,\n include the Line file as one of the entries in the list of search "
                    "files.\n";
            } else {
                buildSummary(x);
                out += " Stop summary recs = " + std::to_string(x.summary.size()) + "\n";
            }
        }
        out += "\n Truncating and sorting\n";

        buildVariations(x, key.text);
        markSummary(x);

        const char* how = st.appendReports ? " appended\n" : " created\n";
        const bool missing = st.appendReports && !s.oldReports;
        if (line) {
            if (missing) {
                out += TerminatingErrorText(kLineFile);
                x.end = EndKind::TerminatingError;
                return x;
            }
            out += "\n Report file " + kLineFile + how;
        }
        if (tabbed) {
            if (missing) {
                out += TerminatingErrorText(kTabbedFile);
                x.end = EndKind::TerminatingError;
                return x;
            }
            out += "\n Analysis file " + kTabbedFile + how;
        }
        out += "\n Done... ";
        return x;
    }

    // The Line report's lines as the model has them.
    static std::string LineReport(const Expected& x) {
        std::string report = "\n";
        const std::size_t width =
            std::to_string(x.maxTotal).size() + std::to_string(x.maxExact).size() + 3;
        for (std::size_t n = 0; n < x.variations.size(); ++n) {
            const ModelVariation& v = x.variations[n];
            std::string counter = "{" + std::to_string(v.total) +
                                  (static_cast<int>(n) == x.keyVariation ? "*" : "/") +
                                  std::to_string(v.exact) + "}";
            std::string line = RunningNumber(static_cast<int>(n) + 1) + " ";
            if (counter.size() < width) line.append(width - counter.size(), ' ');
            line += counter + " 1.";
            // Halfmove by halfmove, as long as " *" still fits after it.
            std::size_t at = 0;
            while (at < v.text.size()) {
                const std::size_t blank = v.text.find(' ', at);
                const std::size_t end = blank == std::string::npos ? v.text.size() : blank;
                const std::size_t lead = line.back() == '.' ? 0 : 1;
                if (line.size() + lead + (end - at) + 2 > kMaxText) break;
                if (lead == 1) line += ' ';
                line.append(v.text, at, end - at);
                at = end + 1;
            }
            line += " *";
            report += line + "\n";
        }
        return report;
    }

    // The Tabbed report's text as the model has it.
    static std::string TabbedReport(const Expected& x) {
        std::string report = "\n";
        for (std::size_t j = 0; j < x.summary.size(); ++j) report += SummaryText(x, j) + "\n";
        report += "\n";
        report += Header(x.keyHalfmoves, false);
        for (std::size_t n = 0; n < x.variations.size(); ++n) {
            const ModelVariation& v = x.variations[n];
            std::string row;
            bool first = true;
            for (char c : v.text) {
                if (c != ' ') {
                    row += c;
                } else {
                    row += first && static_cast<int>(n) == x.keyVariation ? "*\t" : "\t";
                    first = false;
                }
            }
            row += "{" + std::to_string(v.total) + "/" + std::to_string(v.exact) + "}";
            std::string labels;
            for (int k = 1; k <= v.depth; ++k) {
                labels += '\t';
                for (std::size_t j = 0; j < x.summary.size(); ++j) {
                    if (x.summary[j].depth == k && x.summary[j].keyAt == v.game->keys[k]) {
                        labels += "(" + SummaryLabelChar(static_cast<int>(j) + 1) + ")";
                        break;
                    }
                }
                if (labels.size() >= kMaxText) break;
            }
            if (labels.size() > kMaxText) labels.resize(kMaxText);
            report += RunningNumber(static_cast<int>(n) + 1) + "\n" + row + "\n" + labels + "\n";
        }
        if (x.variations.size() > 12) report += Header(x.keyHalfmoves, true);
        return report;
    }

    // Summary line j's text; a slot whose records have several texts takes its first text.
    static std::string SummaryText(const Expected& x, std::size_t j) {
        const Summary& s = x.summary[j];
        std::string text = SummaryLabelChar(static_cast<int>(j) + 1) + (s.marked ? " * " : " - ") +
                           HalfmoveNumber(s.depth + 1);
        for (const SummarySlot& slot : s.slots) {
            for (const std::string& piece : {*slot.moves.begin(), std::string(" {"),
                                             std::to_string(slot.played), std::string("}, ")}) {
                text += piece;
                if (text.size() > kMaxText) text.resize(kMaxText);
            }
        }
        if (!s.slots.empty()) text.resize(text.size() >= 2 ? text.size() - 2 : 0);
        return text;
    }

    static bool AmbiguousSummary(const Expected& x) {
        for (const Summary& s : x.summary) {
            for (const SummarySlot& slot : s.slots) {
                if (slot.moves.size() > 1) return true;
            }
        }
        return false;
    }

  private:
    static std::string RunningNumber(int n) {
        std::string text = std::to_string(n % 100);
        return text.size() < 2 ? " " + text : text;
    }

    static std::string Header(int keyHalfmoves, bool atBottom) {
        const int moves = (keyHalfmoves + 1) / 2;
        std::string numbers;
        std::string dashes;
        for (int m = 1; m <= moves && (numbers.size() < kMaxText || dashes.size() < kMaxText);
             ++m) {
            numbers += std::to_string(m) + ".";
            dashes += "-------- ";
            if (m < moves) {
                numbers += "\t\t";
                dashes += "\t";
            }
        }
        numbers.resize(std::min(numbers.size(), kMaxText));
        dashes.resize(std::min(dashes.size(), kMaxText));
        return atBottom ? dashes + "\n" + numbers + "\n" : numbers + "\n" + dashes + "\n";
    }

    // Equal boards must have equal keys: the matching relies on it.
    void noteKey(const BoardImage& image, uint16_t key) { keys_.emplace_back(image, key); }
    void checkKeys() {
        std::sort(keys_.begin(), keys_.end());
        for (std::size_t i = 1; i < keys_.size(); ++i) {
            if (keys_[i].first == keys_[i - 1].first && keys_[i].second != keys_[i - 1].second) {
                fuzz::Fail("equal boards with different keys");
            }
        }
    }

    void buildSummary(Expected& x) {
        // Grouped by the position left from, in the order of depth and key; one slot per
        // departure (the key after it), most played first, equally played in key order.
        std::map<std::pair<int, uint16_t>, std::map<uint16_t, SummarySlot>> groups;
        for (const StopRec& r : x.stops) {
            SummarySlot& slot = groups[{r.depth, r.keyAt}][r.keyAfter];
            slot.keyAfter = r.keyAfter;
            ++slot.played;
            slot.moves.insert(r.move);
        }
        for (auto& [position, slots] : groups) {
            Summary s;
            s.depth = position.first;
            s.keyAt = position.second;
            for (auto& [keyAfter, slot] : slots) s.slots.push_back(slot);
            std::stable_sort(
                s.slots.begin(), s.slots.end(),
                [](const SummarySlot& a, const SummarySlot& b) { return a.played > b.played; });
            x.summary.push_back(std::move(s));
        }
    }

    void buildVariations(Expected& x, const std::string& keyText) {
        std::vector<ModelVariation> entries;
        for (const ReplayedGame& g : games_) {
            if (g.depth == 0) continue;
            entries.push_back({g.text.substr(0, g.ends[g.depth]), g.depth, 1, 1, &g});
        }
        // Equal texts have equal depths, so their order among themselves changes nothing.
        std::sort(entries.begin(), entries.end(),
                  [](const ModelVariation& a, const ModelVariation& b) { return a.text < b.text; });
        for (std::size_t j = 0; j + 1 < entries.size(); ++j) {
            ModelVariation& cur = entries[j];
            ModelVariation& next = entries[j + 1];
            if (next.text.find(cur.text) == std::string::npos) continue;
            next.total += cur.total;
            if (next.depth == cur.depth) next.exact += cur.exact;
            cur.text.clear();
            x.maxTotal = std::max(x.maxTotal, next.total);
            x.maxExact = std::max(x.maxExact, next.exact);
        }
        for (ModelVariation& v : entries) {
            if (v.text.empty()) continue;
            if (keyText.find(v.text) != std::string::npos) {
                x.keyVariation = static_cast<int>(x.variations.size());
            }
            x.variations.push_back(std::move(v));
        }
    }

    void markSummary(Expected& x) {
        if (x.keyVariation < 0) return;
        const ModelVariation& v = x.variations[static_cast<std::size_t>(x.keyVariation)];
        for (Summary& s : x.summary) {
            if (s.depth <= v.depth && v.game->keys[s.depth] == s.keyAt) s.marked = true;
        }
    }

    Position position_;
    std::vector<ReplayedGame> games_;
    std::vector<std::pair<BoardImage, uint16_t>> keys_;
};

// ---------------------------------------------------------------------------------------
// The checks on what the run left.

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Fails with what, showing both texts when KORVA_FUZZ_SHOW is set.
[[noreturn]] void Differs(const char* what, const std::string& actual, const std::string& model) {
    if (std::getenv("KORVA_FUZZ_SHOW")) {
        std::fprintf(stderr, "---- the run's\n%s\n---- the model's\n%s\n----\n", actual.c_str(),
                     model.c_str());
    }
    fuzz::Fail(what);
}

// The counters of the Line report, read from its lines: "NN {T/E} 1.moves *".
void CheckLineReportCounters(const std::string& report, const Expected& x) {
    std::vector<std::string> lines = Lines(report);
    if (lines.empty() || !lines[0].empty()) fuzz::Fail("the Line report does not start empty");
    long totals = 0;
    int marked = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        std::size_t open = line.find('{');
        std::size_t close = line.find('}');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            fuzz::Fail("a Line report line without its counter");
        }
        std::string counter = line.substr(open + 1, close - open - 1);
        std::size_t mark = counter.find_first_of("*/");
        if (mark == std::string::npos) fuzz::Fail("a counter without its mark");
        marked += counter[mark] == '*';
        const long total = std::stol(counter.substr(0, mark));
        const long exact = std::stol(counter.substr(mark + 1));
        if (exact < 1 || exact > total) fuzz::Fail("an exact count outside 1 to its total");
        totals += total;
    }
    if (totals != x.matched) fuzz::Fail("the totals do not add up to the games matched");
    if (marked > 1) fuzz::Fail("more than one key line entry");
}

// Each line of the Line report written by this run is one game of the reader's, with the
// moves of its variation, and they replay.
void CheckLineReportReadsBack(const std::string& report, const Expected& x) {
    AnsweringConsole notices;
    ConsoleBinding binding(notices);
    LineSource file(report);
    GameReader reader;
    bool any = reader.ReadGames(file, kMaxGamesPerFile);
    std::vector<std::string> lines = Lines(report);
    // No line was cut to 255 characters: each holds its variation's moves whole.
    bool allWhole = true;
    for (std::size_t n = 1; allWhole && n < lines.size() && n <= x.variations.size(); ++n) {
        std::string moves = x.variations[n - 1].text;
        while (!moves.empty() && moves.back() == ' ') moves.pop_back();
        const std::size_t start = lines[n].find("} 1.");
        allWhole = start != std::string::npos && start + 4 + moves.size() + 2 <= kMaxText;
    }
    if (!allWhole) return;
    if (!any && !x.variations.empty()) fuzz::Fail("the Line report holds no game");
    if (static_cast<std::size_t>(reader.recordCount()) != x.variations.size() ||
        !notices.output.empty()) {
        fuzz::Fail("a Line report line does not read back as one game");
    }
    Position position;
    for (int i = 1; i <= reader.recordCount(); ++i) {
        std::string moves = reader.ExtractMoveText(i);
        if (moves != x.variations[static_cast<std::size_t>(i - 1)].text) {
            Differs("a Line report line reads back with other moves", moves,
                    x.variations[static_cast<std::size_t>(i - 1)].text);
        }
        ReplayedGame game;
        if (Replay(moves, -1, position, game)) fuzz::Fail("a Line report line does not replay");
        if (game.halfmoves != x.variations[static_cast<std::size_t>(i - 1)].depth) {
            fuzz::Fail("a Line report line replays to another length");
        }
    }
    reader.ReleaseGameFile();
}

// The summary lines and the variation rows of the Tabbed report, against the counts.
void CheckTabbedCounters(const std::string& report, const Expected& x) {
    std::vector<std::string> lines = Lines(report);
    if (lines.size() < 1 + x.summary.size() + 3) fuzz::Fail("the Tabbed report is cut short");
    long played = 0;
    for (std::size_t j = 0; j < x.summary.size(); ++j) {
        const std::string& text = lines[1 + j];
        if (text.size() >= kMaxText) continue;  // cut: not every count shows
        for (std::size_t at = text.find(" {"); at != std::string::npos;
             at = text.find(" {", at + 1)) {
            played += std::stol(text.substr(at + 2));
        }
    }
    bool anyCut = false;
    for (std::size_t j = 0; j < x.summary.size(); ++j) anyCut |= lines[1 + j].size() >= kMaxText;
    if (!anyCut && played != static_cast<long>(x.stops.size())) {
        fuzz::Fail("the stop summary's counts do not add up to the stop records");
    }
    // Three lines a variation after the summary, the empty line and the header.
    std::size_t row = 1 + x.summary.size() + 3 + 1;
    long totals = 0;
    for (std::size_t n = 0; n < x.variations.size(); ++n, row += 3) {
        if (row >= lines.size()) fuzz::Fail("the Tabbed report lacks a variation");
        const std::string& moves = lines[row];
        std::size_t open = moves.rfind('{');
        if (open == std::string::npos) fuzz::Fail("a Tabbed report row without its counter");
        totals += std::stol(moves.substr(open + 1));
    }
    if (totals != x.matched) fuzz::Fail("the Tabbed report's totals differ from the games matched");
}

// A summary line whose departures may show any text of their records: the label, the mark
// and the move number as the model has them, then each slot's count in order and one of its
// texts.
void CheckSummaryLine(const std::string& text, const Summary& summary, const std::string& model) {
    const std::size_t head = 4 + HalfmoveNumber(summary.depth + 1).size();  // "a - 12..."
    if (text.compare(0, head, model, 0, head) != 0) fuzz::Fail("a summary line's position differs");
    if (text.size() >= kMaxText) return;  // cut: not every slot shows
    std::size_t at = head;
    for (const SummarySlot& slot : summary.slots) {
        std::size_t open = text.find(" {", at);
        if (open == std::string::npos) fuzz::Fail("a summary line lacks a departure");
        std::string move = text.substr(at, open - at);
        if (!slot.moves.count(move)) {
            std::string texts;
            for (const std::string& m : slot.moves) texts += "[" + m + "] ";
            Differs("a summary line shows a departure of no record", "[" + move + "]", texts);
        }
        std::size_t close = text.find('}', open);
        if (close == std::string::npos ||
            text.substr(open + 2, close - open - 2) != std::to_string(slot.played)) {
            fuzz::Fail("a summary line counts a departure otherwise");
        }
        at = close + 3;  // past "}, "
    }
    if (at != text.size() + 2) fuzz::Fail("a summary line shows more departures");
}

void CheckReport(const std::string& name, const std::string& old, bool append,
                 const std::string& expected, const Expected& x, bool line) {
    std::optional<std::string> bytes = ReadFile(name);
    if (!bytes) fuzz::Fail("a selected report does not exist at \" Done... \"");
    std::string written = *bytes;
    if (append) {
        if (written.compare(0, old.size(), old) != 0)
            fuzz::Fail("an appended report lost its old text");
        written.erase(0, old.size());
    }
    if (line) {
        CheckLineReportCounters(written, x);
        CheckLineReportReadsBack(written, x);
        if (written != expected)
            Differs("the Line report differs from the model's", written, expected);
        return;
    }
    CheckTabbedCounters(written, x);
    if (x.exact) {
        if (written != expected) {
            Differs("the Tabbed report differs from the model's", written, expected);
        }
        return;
    }
    std::vector<std::string> got = Lines(written);
    std::vector<std::string> want = Lines(expected);
    if (got.size() != want.size()) {
        Differs("the Tabbed report differs from the model's", written, expected);
    }
    for (std::size_t n = 0; n < got.size(); ++n) {
        if (n >= 1 && n <= x.summary.size()) {
            CheckSummaryLine(got[n], x.summary[n - 1], want[n]);
        } else if (got[n] != want[n]) {
            Differs("the Tabbed report differs from the model's", written, expected);
        }
    }
    if (written.empty() || written.back() != '\n') fuzz::Fail("the Tabbed report is not ended");
}

Model* g_model = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDirectory("korva-fuzz-run");
    static Model model;
    g_model = &model;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Scenario s = MakeScenario(data, size);
    for (const auto& [name, bytes] : s.files) WriteFile(name, bytes);
    std::remove(kLineFile.c_str());
    std::remove(kTabbedFile.c_str());
    if (s.oldReports) {
        WriteFile(kLineFile, kOldLine);
        WriteFile(kTabbedFile, kOldTabbed);
    }

    Expected x;
    try {
        x = g_model->build(s);
    } catch (const ProgramEnd&) {
        fuzz::Fail("the model's replay met a broken invariant of the position");
    }
    if (x.end == EndKind::Done && Model::AmbiguousSummary(x)) x.exact = false;

    AnsweringConsole console;
    ProgramEnd end{-1, WindowEnd::Closed};
    {
        ConsoleBinding binding(console);
        try {
            RunWithSettings(console, ToSettings(s.settings));
        } catch (const ProgramEnd& e) {
            end = e;
        }
    }
    if (end.exitCode == -1) fuzz::Fail("the run returned");

    // How the run ended, with its exit code.
    switch (x.end) {
        case EndKind::Done:
            if (end.exitCode != kExitNormal || end.window != WindowEnd::Closed) {
                fuzz::Fail("a run that is done ends with another code");
            }
            break;
        case EndKind::Terminated:
            if (end.exitCode != kExitFailedRun || end.window != WindowEnd::Closed) {
                fuzz::Fail("a terminated run ends with another code");
            }
            break;
        case EndKind::TerminatingError:
            if (end.exitCode != kExitFailedRun || end.window != WindowEnd::Inactive) {
                fuzz::Fail("a terminating error ends with another code");
            }
            break;
    }
    if (console.output != x.console) {
        Differs("the run's console text differs from the model's", console.output, x.console);
    }
    if (std::getenv("KORVA_FUZZ_SHOW")) {
        std::fprintf(
            stderr, "end %d, games matched %d, variations %zu, stop records %zu, summary %zu\n%s\n",
            static_cast<int>(x.end), x.matched, x.variations.size(), x.stops.size(),
            x.summary.size(), console.output.c_str());
    }
    // A report that the run did not write is as it was: every end but " Done... " comes
    // before the first report is opened, and a report not selected is never touched.
    const bool lineWritten = x.end == EndKind::Done && (s.settings.reports & kLineReportBit);
    const bool tabbedWritten = x.end == EndKind::Done && (s.settings.reports & kTabbedReportBit);
    if (!lineWritten &&
        ReadFile(kLineFile) != (s.oldReports ? std::optional(kOldLine) : std::nullopt)) {
        fuzz::Fail("the run changed a Line report it did not write");
    }
    if (!tabbedWritten &&
        ReadFile(kTabbedFile) != (s.oldReports ? std::optional(kOldTabbed) : std::nullopt)) {
        fuzz::Fail("the run changed a Tabbed report it did not write");
    }
    if (x.end != EndKind::Done) return 0;

    // The counters between themselves.
    long exacts = 0;
    for (const ModelVariation& v : x.variations) exacts += v.exact;
    if (exacts > x.matched) fuzz::Fail("more exact counts than games matched");

    const bool append = s.settings.appendReports != 0;
    if (s.settings.reports & kLineReportBit) {
        CheckReport(kLineFile, kOldLine, append, Model::LineReport(x), x, true);
    }
    if (s.settings.reports & kTabbedReportBit) {
        CheckReport(kTabbedFile, kOldTabbed, append, Model::TabbedReport(x), x, false);
    }
    return 0;
}
