#pragma once
// The game-collection reader: splits a text file into games, finds move 1 of each and turns
// each game into its moveText as soon as it is read; the index keeps the move texts of one
// file's games (at most 4000). A file is read as a stream (gametext/line_source.h), as far as
// the games it gives are needed, through the decompressor its content calls for
// (gametext/byte_source.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "console/notices.h"
#include "gametext/byte_source.h"
#include "gametext/game_filter.h"
#include "gametext/game_result.h"
#include "gametext/line_source.h"
#include "gametext/reader_paths.h"

namespace korva {

inline constexpr int kMaxGamesPerFile = 4000;
// A game may hold 7000 characters outside brackets and comments (its moves: comments,
// variations and header lines cost nothing) and 1,048,576 characters in all.
inline constexpr std::size_t kMaxGameText = 7000;
inline constexpr std::size_t kMaxWholeGameText = std::size_t{1} << 20;

// One game as read.
struct GameRecord {
    std::string gameText;                      // the normalised text: headers, moves, result token
    bool held = false;                         // false once ExtractMoveText has taken the text
    int32_t moveStart = 0;                     // offset of the "1" of move 1 in gameText
    int32_t moveLength = 0;                    // characters of the moves
    GameResult result = GameResult::kUnknown;  // as the result token that ended it says
};

// Where a game stands in its file: its number among the games delimited there (a game that
// was skipped, too long or without move 1 counts too) and the line its text begins on.
struct GamePlace {
    int64_t number = 0;
    int64_t line = 0;
};

// ReadGame's reasons for giving no game.
enum ReadFailure : int {
    kReadNone = 0,           // a game was read
    kReadAtEnd = 1,          // end of file with no game text pending
    kReadTooLong = 2,        // past 7000 characters outside brackets, or 1,048,576 in all,
                             // before the terminator
    kReadNotTerminated = 3,  // end of file inside a game
    kReadNoMoveOne = 4,      // a terminated game without move 1
    kReadDamaged = 5,        // the text ended at damaged data (or a failed read) first
    kReadSetUpPosition = 6,  // a terminated game from a set-up position (search files only)
    kReadNoMoves = 7,        // a terminated game whose text after its header lines holds
                             // only blanks, comments, glyphs and its result token (search
                             // files only: ReadGame gives it as reason 4)
};

// What ReadGame gives: a game, or the reason there is none; either way the count of the
// file's lines read so far and whether its end was reached.
struct ReadGameResult {
    std::optional<GameRecord> game;
    ReadFailure reason = kReadNone;
    int64_t lines = 0;
    // Never with reason 2. Before damaged data it may be false after the last game the damage
    // leaves (see LineSource::atEnd); the next read then gives reason 5 at the same line.
    bool atEnd = false;
};

// Work buffer of the reader: the game text being gathered. Each line is squeezed straight
// from the file's bytes into the end of it, so the line needs no buffer of its own. The
// string is used at its full size, always with room for one more line and some characters
// written ahead; it starts with room for 7000 characters and grows with the longest game
// read, up to 1,048,576 characters. ReadGame keeps the length of the text in it.
// A header line that ended a game (one read after the game's moves, before any result token)
// begins the next game: it waits in pending, as it went into the text, until that game is read.
struct ReaderBuffers {
    std::string gameText;
    std::string pending;
    std::size_t pendingSqueezed = 0;  // the pending line's length before its normalisation
    int64_t pendingLine = 0;          // its line number
    bool hasPending = false;
};

void PrepareReader(ReaderBuffers& buffers);
void ReleaseReader(ReaderBuffers& buffers);

// Reads one game: the lines up to and including its terminator line, or up to a header line
// after its moves, which ends it as if with "*" and begins the next game. Games from a set-up
// position are read as any other (ReadGames skips them in a search file); a game without
// moves gives reason 4, as one without move 1 does.
ReadGameResult ReadGame(LineSource& file, ReaderBuffers& buffers);

// The game's moves as tokens each followed by one blank; the record's text is released.
// A record that holds no text gives an empty text.
std::string ExtractMoveText(GameRecord& record, ReaderPaths paths = kBuildPaths);

// What takes the kept games of a file as the reader delimits them, in place of the reader's
// index (GameReader::streamTo): each game's normalised moves, which take must copy if it
// needs them later. The moves are moves[0, length); readable bytes may be read from moves
// on (length and the bytes after it that the fast paths read ahead).
class GameSink {
  public:
    virtual ~GameSink() = default;
    virtual void take(GamePlace place, GameResult result, const char* moves, std::size_t length,
                      std::size_t readable, ReaderPaths paths) = 0;
};

// One game as the reader gathered it: how it ended, where, and where its moves lie in the
// text it was gathered into.
struct GatheredGame {
    ReadFailure reason = kReadNone;
    bool atEnd = false;
    int64_t firstLine = 0;  // the line of the game's first character that is no blank
    std::size_t length = 0;
    int32_t moveStart = 0;
    int32_t moveLength = 0;
    int64_t lines = 0;  // the file's lines read, but a header line left for the next game
    GameResult result = GameResult::kUnknown;
    // It ended at a line ending with a result token: the next game begins afresh after it.
    bool terminated = false;
};

// The games of one piece of a file (gametext/file_pieces.h) gathered on their own. Lines are
// counted from the piece's start.
struct GatheredPiece {
    struct Game {
        GatheredGame game;
        bool filteredOut = false;
    };
    std::vector<Game> games;
    int64_t offset = 0;  // where the piece begins in the file
    std::size_t bytes = 0;
    int64_t lines = 0;
    // The reader that read the file from its start would stand at the start of a game after
    // the piece: its last line ended a game.
    bool fresh = false;
    bool endsFile = false;  // the piece runs to the end of the file
    bool failed = false;    // a read of it failed
};

// What is done with each game of a piece that the filter keeps, on the thread that gathers
// it and as it is gathered: its moves (length bytes; readable bytes may be read from moves
// on) and its result.
using KeptGameWork = std::function<void(const char* moves, std::size_t length, std::size_t readable,
                                        GameResult result)>;

// What reads a file's pieces side by side: gather(k, thread, work) for every piece k of
// [0, count) on any of its threads (numbered from 0 to threads() - 1), with the runner's work
// for its kept games (none: they are only counted); take(k) on the calling thread in the
// order of the pieces, until take gives false (no piece after it is taken).
class PieceRunner {
  public:
    virtual ~PieceRunner() = default;
    virtual unsigned pieceThreads() const = 0;
    virtual void runPieces(
        std::size_t count,
        const std::function<GatheredPiece&(std::size_t, unsigned, const KeptGameWork*)>& gather,
        const std::function<bool(std::size_t)>& take) = 0;
};

// The reader's index of the games of the file being loaded, as move texts. What the reader
// has to tell about a file (a damaged game, games past the limit, set-up games skipped) goes
// to its notice sink as it reads; the run driver gives the reader its own.
class GameReader {
  public:
    // Notices shown on the current console, as tools and tests want them.
    GameReader() : notices_(&consoleNotices_) {}
    explicit GameReader(NoticeSink& notices) : notices_(&notices) {}
    GameReader(const GameReader&) = delete;
    GameReader& operator=(const GameReader&) = delete;

    // Opens and reads one file into the index; the message the run ends with when it cannot.
    // Of the games read, only the first keep are asked for by number (see ReadGames).
    Result<void, std::string> LoadGameFile(const std::string& name, int keep = kMaxGamesPerFile);
    // The same for the file name already opened (by OpenGameText, or as read ahead).
    Result<void, std::string> LoadGameFile(const std::string& name, OpenedText opened,
                                           int keep = kMaxGamesPerFile,
                                           int limit = kMaxGamesPerFile);
    // Reads the games of an open file into the index (at most limit), giving its notices to
    // the sink. Every game is read and counted, but only the first keep have their move texts
    // built and held: the caller asks for no other. Games from a set-up position and games
    // without moves are skipped and not counted; a line for each kind after the file's games
    // says how many.
    bool ReadGames(LineSource& file, int limit, int keep = kMaxGamesPerFile);
    // Reads a plain regular file (opened.source->regularFile()) as LoadGameFile does, in
    // pieces of about pieceBytes gathered side by side by runner and taken in order, the
    // kept games going to the sink (streamTo, which must be set): every game, notice, count
    // and line number is the one reading it from its start gives. A piece that does not end
    // where a game does, and every piece after it, are read in order here. progress is
    // called after each piece taken.
    Result<void, std::string> LoadGameFileInPieces(const std::string& name, OpenedText opened,
                                                   PieceRunner& runner, std::size_t pieceBytes,
                                                   int keep, int limit,
                                                   const std::function<void()>& progress = {});
    // The games of a piece's bytes, gathered on any thread (the filter is read, nothing is
    // changed); work, when given, is done with each kept game.
    GatheredPiece gatherPiece(std::string_view bytes, bool endsFile,
                              const KeptGameWork* work) const;
    void ReleaseGameFile();
    // The kept games go to sink as they are read, and the index holds none (nullptr: the
    // index holds them again).
    void streamTo(GameSink* sink) { sink_ = sink; }

    // The result of record number (1 to recordCount); unknown past keep.
    GameResult resultOf(int number) const {
        const auto i = static_cast<std::size_t>(number - 1);
        return i < results_.size() ? results_[i] : GameResult::kUnknown;
    }
    // The games the last file read delimited: those indexed, those the filter left out
    // (filteredCount) and those skipped (too long, without move 1, from a set-up position),
    // each also counted by its reason.
    struct ReadCounts {
        int64_t delimited = 0;
        int64_t tooLong = 0;
        int64_t noMoveOne = 0;
        int64_t setUp = 0;
        int64_t noMoves = 0;  // games with nothing but comments and a result after their tags
    };
    const ReadCounts& readCounts() const { return counts_; }
    int32_t recordCount() const { return count_; }
    // The filter each game must pass to be held (after the set-up test), asked from the game's
    // header lines before its moves are looked at; none: every game. A game left out counts
    // toward no limit. The filter must outlive the reading.
    void setFilter(const GameFilter* filter) {
        filter_ = filter && filter->any() ? filter : nullptr;
    }
    // The games of the file read last that the filter left out.
    int64_t filteredCount() const { return filtered_; }
    // Where record number (1 to recordCount, among the first keep) stands in its file.
    GamePlace placeOf(int32_t number) const {
        const auto i = static_cast<std::size_t>(number - 1);
        return i < places_.size() ? places_[i] : GamePlace{};
    }
    // The games of the last file read that were skipped: from a set-up position, without moves.
    int setUpSkipped() const { return setUpSkipped_; }
    int noMovesSkipped() const { return noMovesSkipped_; }
    // The moveText of record number (1 to recordCount), handed over: the index keeps none
    // after it, and a second call gives an empty text (as does a record past keep).
    std::string ExtractMoveText(int number) {
        const auto i = static_cast<std::size_t>(number - 1);
        return i < moveTexts_.size() ? std::move(moveTexts_[i]) : std::string();
    }

  private:
    void gameError(int64_t lineCounter, std::string_view what);
    // ReadGames step by step: the start of a file; one game gathered (text holds the game's
    // text, readable bytes of it may be read), false once the file's reading is done; the
    // games gathered from file until then; the notices after the games, and what ReadGames
    // gives.
    void beginGames(int limit, int keep);
    bool takeGathered(const GatheredGame& g, bool filteredOut, std::string_view text,
                      std::size_t readable, ReaderPaths paths);
    void readOn(LineSource& file);
    bool endGames(bool damaged);
    // A piece's games after the lines before it; false once the pieces' reading is done.
    bool takePiece(const GatheredPiece& piece, int64_t linesBefore);

    ConsoleNotices consoleNotices_;
    NoticeSink* notices_;
    GameSink* sink_ = nullptr;
    std::vector<std::string> moveTexts_;
    std::vector<GameResult> results_;
    ReadCounts counts_;
    std::vector<GamePlace> places_;
    int32_t count_ = 0;
    const GameFilter* filter_ = nullptr;
    int64_t filtered_ = 0;
    int setUpSkipped_ = 0;
    int noMovesSkipped_ = 0;
    int limit_ = 0;
    int keep_ = 0;
    int64_t delimited_ = 0;  // every game delimited in the file, whatever became of it
    bool atEnd_ = false;
    int64_t damagedAt_ = 0;  // the lines read when the reading stopped
    ReaderBuffers buffers_;
};

// The steps of ReadGame and ExtractMoveText, open to tests.
namespace reader_detail {
// The 18 result tokens, in the order they are searched. The two byte tokens are "½-½" and
// "«-»" in the Windows code page 1252 in which many old collections were written.
inline constexpr std::string_view kResultTokens[18] = {
    "1-0", "1/2-1/2", "1/2", "0-1",  "(1-0)", "(0-1)",     "(draw)",    "1:0", "0:1",
    "0.5", "(DRAW)",  "*",   "DRAW", "Draw",  "\xBD-\xBD", "\xAB-\xBB", "+-+", "4:4",
};
// The terminator test of one squeezed line: the length of its result token, or 0.
std::size_t TerminatorTokenLength(std::string_view line);
// The offset of move 1 in a normalised game text, or -1.
long FindMoveOne(std::string_view text, ReaderPaths paths = kBuildPaths);
// True when a line of the normalised game text that begins before offset before (lines end
// at CR) begins with [FEN " and its value (up to the next double quote on the line, or the
// line's end) names another position than the initial one: its first word is not the
// initial placement, or its second word, when there is one, is not "w".
bool NamesSetUpPosition(std::string_view text, std::size_t before);
inline constexpr std::string_view kFenTag = "[FEN \"";
// True when a normalised line begins with [FEN ": only a game with such a line can be from a
// set-up position.
inline bool BeginsWithFenTag(std::string_view line) {
    return line.size() >= kFenTag.size() && line[0] == '[' && line.starts_with(kFenTag);
}

// The characters of a game's text that count toward its 7000: those outside brackets and
// comments. Round and square brackets nest by a depth that starts at 0 for each game and runs
// through all of its text: "(" and "[" add 1, ")" and "]" take 1 away, and so does a "}"
// outside a curly-bracket comment (any closing bracket closes any opening one, and the depth
// may go below 0). A "{" begins a comment that ends at the first "}": what it holds, brackets
// included, is text. A ";" outside a curly-bracket comment begins a comment that ends with its
// line. A character that is no bracket counts while the depth is 0 or less outside both kinds
// of comment. A header line takes no part.
struct BracketCount {
    long depth = 0;
    bool curly = false;  // inside a curly-bracket comment
    std::size_t outside = 0;

    // True when a squeezed line is a header line read here: it begins with "[" and ends with
    // "]", and is read outside a curly-bracket comment at a depth of 0 or less.
    bool isHeader(std::string_view line) const {
        return !curly && depth <= 0 && line.size() >= 2 && line.front() == '[' &&
               line.back() == ']';
    }
    // The characters of a squeezed line, one by one.
    void walk(std::string_view line);
    // A squeezed line whose brackets and ";" are among its characters marked in candidates
    // (bit k of candidates[j] for character 64j + k); the others are skipped unread.
    void walkBrackets(std::string_view line, const uint64_t* candidates);
    // A line cut at 65,533 characters: every character it keeps counts, brackets and what
    // they hold included; its brackets and comments still move the depth.
    void walkCutLine(std::string_view line);
    // The CR after a line that is not the game's last.
    void lineEnd() { outside += !curly && depth <= 0; }
};
// True when the text (a game's text after its header lines, without its result token) holds
// something besides blanks, line ends, comments, brackets and what they hold, and glyphs; or
// when it ends inside a bracket or a curly-bracket comment: one that never closes is no
// comment, and the moves may lie in it (the move text is read from move 1 on, at depth 0).
bool HoldsMoves(std::string_view body);
// The moveText of the moves that begin at moveStart in text and hold moveLength characters;
// readable is the count of characters that may be read from text.data() on (at least
// text.size()).
std::string MoveTextOf(std::string_view text, std::size_t readable, int32_t moveStart,
                       int32_t moveLength, ReaderPaths paths = kBuildPaths);
// The first tokens of what MoveTextOf gives, at least tokens of them: all of it (whole) when
// the moves hold no more, or when the moves are read the fast way; else (not whole) the
// tokens of a first part of the moves but its last one, each followed by one blank.
std::string MoveTextPrefixOf(std::string_view text, std::size_t readable, int32_t moveStart,
                             int32_t moveLength, std::size_t tokens, bool& whole,
                             ReaderPaths paths = kBuildPaths);
}  // namespace reader_detail

}  // namespace korva
