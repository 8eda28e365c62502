#pragma once
// The game-collection reader: splits a text file into games, finds move 1 of each, keeps the
// games of one file in its index (at most 4000) and turns an indexed game into a moveText.
//
// Lines end at CR, LF or a CR LF pair; Ctrl-Z (byte 26) ends the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr int kMaxGamesPerFile = 4000;
inline constexpr std::size_t kMaxGameText = 7000;
inline constexpr std::size_t kLineBuffer = 65533;

// One game as read.
struct GameRecord {
    std::string gameText;  // the normalised text: headers, moves, result token
    bool held = false;     // false once ExtractMoveText has taken the text
    int32_t moveStart = 0;   // offset of the "1" of move 1 in gameText
    int32_t moveLength = 0;  // characters of the moves
};

// ReadGame's reasons for giving no game.
enum ReadFailure : int {
    kReadAtEnd = 1,          // end of file with no game text pending
    kReadTooLong = 2,        // more than 7000 characters before the terminator
    kReadNotTerminated = 3,  // end of file inside a game
    kReadNoMoveOne = 4,      // a terminated game without move 1
};

// The lines of one text file held in memory.
class LineSource {
public:
    explicit LineSource(std::string bytes);
    // True when no further line can be read.
    bool atEnd() const;
    // The next line, without its line end; of a line longer than 65,533 characters the rest
    // is skipped.
    std::string_view readLine();

private:
    std::string bytes_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;  // the first Ctrl-Z, or the size
};

// Work buffers of the reader (one line, one game text).
struct ReaderBuffers {
    std::string line;
    std::string gameText;
    std::string work;
};

void PrepareReader(ReaderBuffers& buffers);
void ReleaseReader(ReaderBuffers& buffers);

// Reads one game. Adds the lines it reads to lineCounter. True with the record, or false with
// reason 1 to 4. atEnd is set when the end of the file was reached.
bool ReadGame(LineSource& file, ReaderBuffers& buffers, int32_t& lineCounter, GameRecord& record,
              bool& atEnd, int& reason);

// The game's moves as tokens each followed by one blank; the record's text is released.
std::string ExtractMoveText(GameRecord& record);

// The reader's index of the games of the file being loaded.
class GameReader {
public:
    // Opens and reads one file into the index. False with the message in message.
    bool LoadGameFile(const std::string& name, std::string& message);
    // Reads the games of an open file into the index, writing the console notices.
    bool ReadGames(LineSource& file, int limit);
    void ReleaseGameFile();

    int16_t recordCount() const { return static_cast<int16_t>(records_.size()); }
    GameRecord& record(int number) { return records_[static_cast<std::size_t>(number - 1)]; }
    std::string ExtractMoveText(int number) { return korva::ExtractMoveText(record(number)); }

private:
    std::vector<GameRecord> records_;
    ReaderBuffers buffers_;
};

}  // namespace korva
