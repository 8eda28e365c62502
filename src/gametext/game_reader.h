#pragma once
// The game-collection reader: splits a text file into games, finds move 1 of each,
// keeps the games of one file in its index (at most 4000) and turns an indexed game into a
// moveText.
//
// Lines end at CR, LF or a CR LF pair; Ctrl-Z (byte 26) ends the file. A line is read as a
// zero-terminated text would hold it: it ends at its first NUL byte, and the rest of the
// line (up to its line end) is skipped, as is everything beyond 65,533 characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr int kMaxGamesPerFile = 4000;
// A game may hold 7000 characters outside brackets (its moves: comments, variations and tag
// lines cost nothing) and 1,048,576 characters in all.
inline constexpr std::size_t kMaxGameText = 7000;
inline constexpr std::size_t kMaxWholeGameText = std::size_t{1} << 20;
inline constexpr std::size_t kLineBuffer = 65533;

// One game as read.
struct GameRecord {
    std::string gameText;    // the normalised text: headers, moves, result token
    bool held = false;       // false once ExtractMoveText has taken the text
    int32_t moveStart = 0;   // offset of the "1" of move 1 in gameText
    int32_t moveLength = 0;  // characters of the moves
};

// ReadGame's reasons for giving no game.
enum ReadFailure : int {
    kReadAtEnd = 1,          // end of file with no game text pending
    kReadTooLong = 2,        // past 7000 characters outside brackets, or 1,048,576 in all,
                             // before the terminator
    kReadNotTerminated = 3,  // end of file inside a game
    kReadNoMoveOne = 4,      // a terminated game without move 1
    kReadSetUpPosition = 5,  // a terminated game from a set-up position (only when asked)
};

// The lines of one text file held in memory.
class LineSource {
  public:
    explicit LineSource(std::string bytes);
    // True when no further line can be read: the position is at the end of the bytes or at
    // the first Ctrl-Z. A file whose last line has a line end is at its end right after
    // that line.
    bool atEnd() const { return pos_ >= end_; }
    // The next line, without its line end, cut at its first NUL byte and at 65,533
    // characters (the rest of the line is skipped). At the end: an empty line.
    std::string_view readLine();
    // True when the line readLine gave last was cut at 65,533 characters.
    bool lastLineCut() const { return lastCut_; }

  private:
    friend class LineScanner;  // the reader's fast path over the bytes
    // The file ends at its first Ctrl-Z, found as the lines are read: every byte up to and
    // including the one at pos_ has been looked at.
    void noteCtrlZ() {
        if (pos_ < end_ && bytes_[pos_] == 26) end_ = pos_;
    }
    std::string bytes_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;  // the first Ctrl-Z found, else the size
    bool lastCut_ = false;
};

// Work buffer of the reader: the game text being gathered. Each line is squeezed straight
// from the file's bytes into the end of it, so the line needs no buffer of its own. The
// string is used at its full size, always with room for one more line and some characters
// written ahead; it starts with room for 7000 characters and grows with the longest game
// read, up to 1,048,576 characters. ReadGame keeps the length of the text in it.
struct ReaderBuffers {
    std::string gameText;
};

void PrepareReader(ReaderBuffers& buffers);
void ReleaseReader(ReaderBuffers& buffers);

// Reads one game. Adds the lines it reads to lineCounter. True with the record, or false with
// reason 1 to 5. atEnd is set when the end of the file was reached (never with reason 2).
// With skipSetUpGames, a terminated game whose header names another start position than the
// initial one gives reason 5, whether it has a move 1 or not.
bool ReadGame(LineSource& file, ReaderBuffers& buffers, int32_t& lineCounter, GameRecord& record,
              bool& atEnd, int& reason, bool skipSetUpGames = false);

// The two ways of building a move text, which give the same text: kFastest takes moves that
// need nothing but their move numbers removed sixteen characters at a time (where the
// compiler has vectors) and every other text byte by byte; kByteWise takes every text byte by
// byte.
enum class MoveTextWay { kFastest, kByteWise };

// The game's moves as tokens each followed by one blank; the record's text is released.
// A record that holds no text gives an empty text.
std::string ExtractMoveText(GameRecord& record, MoveTextWay way = MoveTextWay::kFastest);

// The reader's index of the games of the file being loaded.
class GameReader {
  public:
    // Opens and reads one file into the index. False with the message in message.
    bool LoadGameFile(const std::string& name, std::string& message);
    // Reads the games of an open file into the index, writing the console notices.
    bool ReadGames(LineSource& file, int limit);
    void ReleaseGameFile();

    int16_t recordCount() const { return static_cast<int16_t>(records_.size()); }
    // Record number (1 to recordCount).
    GameRecord& record(int number) { return records_[static_cast<std::size_t>(number - 1)]; }
    std::string ExtractMoveText(int number, MoveTextWay way = MoveTextWay::kFastest) {
        return korva::ExtractMoveText(record(number), way);
    }

  private:
    std::vector<GameRecord> records_;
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
long FindMoveOne(std::string_view text);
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

// The characters of a game's text that count toward its 7000: those outside brackets. A
// depth that starts at 0 for each game runs through all of its text: "(", "[" and "{" add 1,
// ")", "]" and "}" take 1 away (any closing bracket closes any opening one, and the depth may
// go below 0); a character that is no bracket counts while the depth is 0 or less.
struct BracketCount {
    long depth = 0;
    std::size_t outside = 0;

    // The characters of a squeezed line, one by one.
    void walk(std::string_view line);
    // A squeezed line whose brackets are among its characters marked in candidates (bit k
    // of candidates[j] for character 64j + k); the others are skipped unread.
    void walkBrackets(std::string_view line, const uint64_t* candidates);
    // A line cut at 65,533 characters: every character it keeps counts, brackets and what
    // they hold included; its brackets still move the depth.
    void walkCutLine(std::string_view line);
    // The CR after a line that is not the game's last.
    void lineEnd() { outside += depth <= 0; }
};
}  // namespace reader_detail

}  // namespace korva
