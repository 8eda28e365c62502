#include "gametext/game_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "chess/position.h"
#include "console/console.h"
#include "console/program_end.h"
#include "console/scripted_console.h"
#include "console/text_util.h"
#include "gametext/move_notation.h"
#include "gametext/reader_test_util.h"
#include "support/failure_text.h"

namespace korva {
namespace {

using testing::MoveTextsOf;
using testing::OneMoveText;
using testing::ReadEveryGame;

const std::string kEnterPrompt = "\n Press Enter to continue... ";

// ----- lines ---------------------------------------------------------------------------

TEST(LineSource, EveryLineEndAndTheEndOfTheFile) {
    // CR, LF and CR LF each end one line; LF CR is two line ends.
    LineSource file("a\rb\nc\r\nd\n\re");
    std::vector<std::string> lines;
    std::vector<bool> ends;
    while (!file.atEnd()) {
        lines.emplace_back(file.readLine().value());
        ends.push_back(file.atEnd());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(ends, (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_EQ(file.readLine(), "");  // reading on at the end gives empty lines

    // A file whose last line has its line end is at its end right after that line.
    LineSource ended("x\r\n");
    EXPECT_FALSE(ended.atEnd());
    EXPECT_EQ(ended.readLine(), "x");
    EXPECT_TRUE(ended.atEnd());
}

TEST(LineSource, CtrlZEndsTheFile) {
    LineSource file("a\r\nb\x1a\r\nc\r\n");
    EXPECT_EQ(file.readLine(), "a");
    EXPECT_EQ(file.readLine(), "b");
    EXPECT_TRUE(file.atEnd());
    EXPECT_TRUE(LineSource("\x1a"
                           "1. e4 *")
                    .atEnd());
    EXPECT_TRUE(LineSource("").atEnd());
}

TEST(LineSource, LongLineIsCutAndItsRestSkipped) {
    std::string bytes(kLineBuffer + 100, 'a');
    bytes += "\nnext";
    LineSource file(bytes);
    EXPECT_EQ(file.readLine(), std::string(kLineBuffer, 'a'));
    EXPECT_EQ(file.readLine(), "next");
}

TEST(LineSource, NulEndsTheLineText) {
    LineSource file(std::string("ab\0cd\r\nef", 9));
    EXPECT_EQ(file.readLine(), "ab");
    EXPECT_EQ(file.readLine(), "ef");
}

// ----- games -------------------------------------------------------------------------------

TEST(ReadGame, WorkedExample) {
    const std::string example = "[Event \"A\"]\r\n1. e4 e5 2. Nf3 1-0\r\n\r\n1. d4 d5 *";
    for (const std::string& bytes : {example, example + "\r\n"}) {
        testing::ReadOutcome out = ReadEveryGame(bytes);
        ASSERT_EQ(out.games.size(), 2u);
        EXPECT_TRUE(out.reasons.empty());
        EXPECT_TRUE(out.atEnd);
        EXPECT_EQ(out.lines, 4);
        const GameRecord& first = out.games[0];
        EXPECT_EQ(first.gameText, "[Event \"A\"]\r1.e4 e5 2.Nf3 1-0");
        EXPECT_EQ(first.gameText.size(), 29u);
        EXPECT_EQ(first.moveStart, 12);
        EXPECT_EQ(first.moveLength, 13);
        const GameRecord& second = out.games[1];
        EXPECT_EQ(second.gameText, "1.d4 d5 *");
        EXPECT_EQ(second.moveStart, 0);
        EXPECT_EQ(second.moveLength, 7);
        GameRecord copy = first;
        EXPECT_EQ(ExtractMoveText(copy), "e4 e5 Nf3 ");
        copy = second;
        EXPECT_EQ(ExtractMoveText(copy), "d4 d5 ");
    }
}

TEST(ReadGame, PgnShape) {
    const std::string pgn =
        "[Event \"x\"]\n[Site \"y\"]\n[Result \"0-1\"]\n\n"
        "1. e4 e5 2. Nf3 Nc6 3. Bb5\n"
        "a6 4. Ba4 Nf6 0-1\n";
    testing::ReadOutcome out = ReadEveryGame(pgn);
    ASSERT_EQ(out.games.size(), 1u);
    EXPECT_EQ(out.games[0].gameText,
              "[Event \"x\"]\r[Site \"y\"]\r[Result \"0-1\"]\r1.e4 e5 2.Nf3 Nc6 3.Bb5\ra6 "
              "4.Ba4 Nf6 0-1");
    EXPECT_EQ(OneMoveText(pgn), "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 ");
}

TEST(ReadGame, SqueezesEveryLine) {
    EXPECT_EQ(OneMoveText("  \t1.\t e4   e5 \t\n\t \n   2.  Nf3\t\t1-0  \n"), "e4 e5 Nf3 ");
}

TEST(ReadGame, TerminatorTest) {
    using reader_detail::TerminatorTokenLength;
    struct Case {
        std::string line;
        std::size_t length;
    };
    const Case cases[] = {
        {"*", 1},
        {"1. e4 Draw", 4},
        {"1-0", 3},
        {"a b 1/2-1/2", 7},
        {"{ White won later 1-0", 3},
        {"e4 \xBD-\xBD", 3},
        {"e4 \xAB-\xBB", 3},
        {"draw", 0},
        {"1-0.", 0},
        {"x1-0", 0},
        {"[Result \"1-0\"]", 0},
        {"1-0 ]", 0},
        {"", 0},
        {"e4 1/2-1/2x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminatorTokenLength(c.line), c.length) << c.line;
    for (std::string_view token : reader_detail::kResultTokens) {
        EXPECT_EQ(TerminatorTokenLength("e4 " + std::string(token)), token.size()) << token;
    }
}

TEST(ReadGame, ResultTokensEndGames) {
    for (std::string_view token : reader_detail::kResultTokens) {
        EXPECT_EQ(OneMoveText("1. e4 e5 " + std::string(token) + "\n"), "e4 e5 ") << token;
    }
    EXPECT_EQ(OneMoveText("1. e4 e5\n*\n"), "e4 e5 ");
    EXPECT_EQ(OneMoveText("1. e4 e5 Draw"), "e4 e5 ");
    // Neither "draw" nor "1-0." ends a game: the game goes on.
    EXPECT_EQ(OneMoveText("1. e4 e5 draw\n2. Nf3 *"), "e4 e5 draw Nf3 ");
    testing::ReadOutcome out = ReadEveryGame("1. e4 e5 1-0.\n");
    EXPECT_TRUE(out.games.empty());
    EXPECT_EQ(out.reasons, std::vector<int>{kReadNotTerminated});
    // A tag holding the result does not end the game.
    EXPECT_EQ(OneMoveText("[Result \"1-0\"]\n1. d4 1-0"), "d4 ");
}

TEST(ReadGame, CommentLineEndingInAResultToken) {
    std::vector<std::string> texts = MoveTextsOf("1. e4 e5\n{ White won later 1-0\n1. d4 *\n");
    EXPECT_EQ(texts, (std::vector<std::string>{"e4 e5 ", "d4 "}));
}

TEST(ReadGame, BlankLines) {
    // Blank lines inside and between games are skipped.
    EXPECT_EQ(MoveTextsOf("\n\n1. e4\n\n\ne5 *\n\n\n1. d4 *\n"),
              (std::vector<std::string>{"e4 e5 ", "d4 "}));
    // Blank lines after the last game: reason 1, no notice.
    for (const char* tail : {"\n\n", "\n  \t \n\n", "\n \n \n", "\r\n\r\n"}) {
        testing::ReadOutcome out = ReadEveryGame(std::string("1. e4 *") + tail);
        EXPECT_EQ(out.games.size(), 1u);
        EXPECT_EQ(out.reasons, std::vector<int>{kReadAtEnd}) << tail;
        EXPECT_TRUE(out.atEnd);
    }
    // A blank last line inside an unfinished game: reason 3.
    testing::ReadOutcome out = ReadEveryGame("1. e4 *\n1. d4\n\n");
    EXPECT_EQ(out.reasons, std::vector<int>{kReadNotTerminated});
    EXPECT_EQ(out.lines, 3);
    // Nothing at all.
    out = ReadEveryGame("");
    EXPECT_EQ(out.reasons, std::vector<int>{kReadAtEnd});
    EXPECT_EQ(out.lines, 1);
}

// Comment lines ("{xxx}", each at most 60,000 characters) whose squeezed lengths and CRs
// add up to exactly n characters (n at least 3).
std::string CommentLines(std::size_t n) {
    std::string lines;
    while (n > 0) {
        std::size_t line = std::min<std::size_t>(n, 60001);  // the line and its CR
        if (n - line > 0 && n - line < 3) line -= 3;
        lines += "{" + std::string(line - 3, 'x') + "}\n";
        n -= line;
    }
    return lines;
}

TEST(ReadGame, TextLimits) {
    // A game of n characters outside brackets: "1. e4 e5" and its CR (9), a line of n - 11
    // "x" and its CR, the line "*" (1); before the "x", the given lines.
    auto game = [](std::size_t n, const std::string& before = "") {
        return "1. e4 e5\n" + before + std::string(n - 11, 'x') + "\n*\n";
    };
    // A comment line costs its CR only, so the "x" line is one shorter after it.
    const std::string comment = "{" + std::string(20000, 'c') + "}\n";
    auto commented = [&](std::size_t n) { return game(n - 1, comment); };
    // A game whose whole text holds n characters, all but 11 of them in comments.
    auto whole = [](std::size_t n) { return "1. e4 e5\n" + CommentLines(n - 12) + "x\n*\n"; };
    // Each case is followed by the game "1. d4 *". A game past a bound gives reason 2 at the
    // line that takes it there (in the first cases the terminator line); the lines after that
    // line are read as the next game, as before.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> reasons;
        std::size_t games;  // the games read, "1. d4 *" included
    };
    const std::vector<int> none = {};
    const std::vector<int> tooLong = {kReadTooLong};
    // The rest of a game that went past its bound before its last line, read as a game.
    const std::vector<int> tooLongThenNoMoveOne = {kReadTooLong, kReadNoMoveOne};
    // Tag lines holding 6912 characters between their brackets: a long one, and short ones.
    std::string tags = "[Annotator \"" + std::string(3600, 'a') + "\"]\n";
    for (int k = 0; k < 100; ++k) tags += "[Note \"" + std::string(26, 'n') + "\"]\n";
    const Case cases[] = {
        {"6999 characters", game(6999), none, 2},
        {"7000 characters", game(7000), none, 2},
        {"7001 characters", game(7001), tooLong, 1},
        {"6999 and a long comment", commented(6999), none, 2},
        {"7000 and a long comment", commented(7000), none, 2},
        {"7001 and a long comment", commented(7001), tooLong, 1},
        {"a whole text of 1,048,576 characters", whole(1048576), none, 2},
        {"a whole text of 1,048,577 characters", whole(1048577), tooLong, 1},
        // A stray closing bracket takes the depth below 0: the variation after it counts (the
        // rest of the game is then read as a game of its own), a curly-bracket comment never.
        {"a comment", game(12, "{" + std::string(6995, 'c') + "}\n"), none, 2},
        {"a variation after a stray bracket", game(12, "}\n(" + std::string(6995, 'c') + ")\n"),
         tooLongThenNoMoveOne, 1},
        {"a comment after a stray bracket", game(12, "}\n{" + std::string(6995, 'c') + "}\n"), none,
         2},
        // Brackets inside a curly-bracket comment are text; round brackets may hold one.
        {"brackets in a comment",
         game(12,
              "{a ( [ { " + std::string(6995, 'c') + "}\n(b {)} " + std::string(6995, 'c') + ")\n"),
         none, 2},
        // A ";" comment runs to the end of its line; its line end counts.
        {"a ; comment", game(12, "; " + std::string(6995, 'c') + " ( [ {\n"), none, 2},
        {"a ; in a comment", game(12, "{;} " + std::string(6995, 'c') + "\n"), tooLongThenNoMoveOne,
         1},
        // A header line takes no part, whatever brackets its value holds.
        {"tag lines", "[Event \"a b\"]\n" + tags + "1. e4 e5 *\n", none, 2},
        {"tag lines after a \"]\" in a value", "[Event \"a ] b\"]\n" + tags + "1. e4 e5 *\n", none,
         2},
        // A line cut at 65,533 characters counts whole: its closing bracket and the result
        // are cut away, and the rest of the game is read as the next one, as before.
        {"a cut comment", "1. e4 {" + std::string(70000, 'c') + "} 1-0\n2. Nf3 *\n",
         tooLongThenNoMoveOne, 1},
        // Its brackets still move the depth: the "{" of a cut line of blanks opens a comment.
        {"a cut line opens a comment",
         "1. e4 e5\n{" + std::string(70000, ' ') + "}\n" + std::string(7000, 'c') + "}\n*\n", none,
         2},
    };
    for (const Case& c : cases) {
        testing::ReadOutcome out = ReadEveryGame(c.bytes + "1. d4 *\n");
        EXPECT_EQ(out.reasons, c.reasons) << c.name;
        ASSERT_EQ(out.games.size(), c.games) << c.name;
        EXPECT_EQ(out.games.back().gameText, "1.d4 *") << c.name;
        if (c.games == 2) {
            const std::string moveText = ExtractMoveText(out.games[0]);
            EXPECT_EQ(moveText.substr(0, 6), "e4 e5 ") << c.name;
        }
    }

    // Normalisation and ExtractMoveText see the whole text.
    testing::ReadOutcome out = ReadEveryGame(whole(1048576));
    ASSERT_EQ(out.games.size(), 1u);
    EXPECT_EQ(out.games[0].gameText.size(), 1048575u);  // "1. e4" became "1.e4"
    EXPECT_EQ(out.games[0].moveLength, 1048575 - 2);

    // Reason 2 leaves the end-of-file flag clear, even at the end of the file.
    LineSource file(game(7001));
    ReaderBuffers buffers;
    PrepareReader(buffers);
    const ReadGameResult read = ReadGame(file, buffers);
    EXPECT_FALSE(read.game);
    EXPECT_EQ(read.reason, kReadTooLong);
    EXPECT_FALSE(read.atEnd);
    EXPECT_TRUE(file.atEnd());
}

TEST(ReadGame, Reason4DropsTheGameAndReadingGoesOn) {
    testing::ReadOutcome out = ReadEveryGame("[Event \"no moves\"]\ne4 e5 1-0\n1. d4 *\n");
    EXPECT_EQ(out.reasons, std::vector<int>{kReadNoMoveOne});
    ASSERT_EQ(out.games.size(), 1u);
    EXPECT_EQ(out.games[0].gameText, "1.d4 *");
    // At the end of the file the flag is set with reason 4.
    out = ReadEveryGame("e4 e5 1-0");
    EXPECT_EQ(out.reasons, std::vector<int>{kReadNoMoveOne});
    EXPECT_TRUE(out.atEnd);
}

TEST(ReadGame, NulByteEndsTheLineText) {
    // The rest of a line after a NUL is not read; the next line is read as usual.
    std::string bytes("1. e4 e5 *\0 junk 1. c4\n1. d4\0 1-0\nd5 *\n", 40);
    EXPECT_EQ(MoveTextsOf(bytes), (std::vector<std::string>{"e4 e5 ", "d4 d5 "}));
    // A line that begins with a NUL is a blank line.
    EXPECT_EQ(MoveTextsOf(std::string("1. e4\n\0\0x\ne5 *\n", 15)),
              (std::vector<std::string>{"e4 e5 "}));
}

TEST(ReadGame, LineEndsGiveTheSameGames) {
    const std::string lf =
        "[Event \"x\"]\n[Date \"1997.01.15\"]\n\n1. e4 c5 2. Nf3 {a\ncomment} d6 3. d4\ncxd4 "
        "1/2-1/2\n\n[Event \"y\"]\n\n1. d4 d5\n2. c4 *\n\n";
    auto convert = [&lf](const std::string& end) {
        std::string out;
        for (char c : lf) {
            if (c == '\n') {
                out += end;
            } else {
                out += c;
            }
        }
        return out;
    };
    testing::ReadOutcome reference = ReadEveryGame(lf);
    ASSERT_EQ(reference.games.size(), 2u);
    for (const std::string& end : {std::string("\r\n"), std::string("\r")}) {
        testing::ReadOutcome out = ReadEveryGame(convert(end));
        ASSERT_EQ(out.games.size(), 2u);
        EXPECT_EQ(out.lines, reference.lines);
        EXPECT_EQ(out.reasons, reference.reasons);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(out.games[i].gameText, reference.games[i].gameText);
            EXPECT_EQ(out.games[i].moveStart, reference.games[i].moveStart);
            EXPECT_EQ(out.games[i].moveLength, reference.games[i].moveLength);
        }
    }
    EXPECT_EQ(MoveTextsOf(lf), (std::vector<std::string>{"e4 c5 Nf3 d6 d4 cxd4 ", "d4 d5 c4 "}));
}

// ----- squeezing, normalisation and move 1 ---------------------------------------------------

// The characters of a game's lines outside brackets and comments, walked from the game's
// start: round and square brackets (and a "}" outside a curly-bracket comment) move a depth;
// a "{" comment ends at the first "}"; a ";" outside one ends the line's count; a character
// counts where the depth is 0 or less outside comments, and so does the CR after a line that
// is not the last. Header lines are left out. Also whether a line, read next, is a header
// line.
struct OutsideBrackets {
    long depth = 0;
    bool curly = false;
    std::size_t outside = 0;
    bool header(const std::string& line) const {
        return !curly && depth <= 0 && line.size() >= 2 && line.front() == '[' &&
               line.back() == ']';
    }
    void add(const std::string& line, bool last) {
        for (char c : line) {
            if (curly) {
                if (c == '}') curly = false;
            } else if (c == ';') {
                break;
            } else if (c == '{') {
                curly = true;
            } else if (c == '(' || c == '[') {
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                --depth;
            } else if (depth <= 0) {
                ++outside;
            }
        }
        if (!last && !curly && depth <= 0) ++outside;
    }
};

std::string Normalised(std::string text) {
    auto replaceFirst = [](std::string& t, std::string_view from, std::string_view to) {
        const std::size_t at = t.find(from);
        if (at == std::string::npos) return false;
        t.replace(at, from.size(), to);
        return true;
    };
    while (replaceFirst(text, " .", ".")) {
    }
    while (replaceFirst(text, ". ", ".")) {
    }
    return text;
}

// The game texts of a file of lines as the steps are written: squeeze each line with
// CollapseSpaces, join, count the characters outside brackets and comments, then replace
// the first " ." by "." while there is one and the first ". " by "." while there is one. A
// header line after a line that is neither blank nor a header line ends the game, which is
// then kept as one ended by "*", and begins the next. A game is kept when it holds moves
// after its header lines and has a move 1.
std::vector<std::string> ReferenceGameTexts(const std::vector<std::string>& lines) {
    std::vector<std::string> games;
    std::size_t next = 0;
    for (;;) {
        std::string text;
        std::string headers;  // the header lines before the first other line
        bool moves = false;
        OutsideBrackets count;
        for (;;) {
            std::string line = next < lines.size() ? lines[next] : "";
            ++next;
            const bool end = next >= lines.size();
            CollapseSpaces(line);
            const bool header = count.header(line);
            std::size_t tokenLength = 0;
            if (header && moves) {
                --next;  // the line begins the next game
            } else {
                if (!end && line.empty()) continue;
                tokenLength = reader_detail::TerminatorTokenLength(line);
                const bool terminator = tokenLength > 0;
                text += line;
                if (!terminator) text += '\r';
                if (header && !moves) {
                    headers += line + "\r";
                } else if (!line.empty()) {
                    moves = true;
                    count.add(line, terminator);
                }
                if (count.outside > kMaxGameText) break;
                if (!terminator && !end) continue;
                if (!terminator) return games;
            }
            text = Normalised(text);
            const std::size_t bodyStart = Normalised(headers).size();
            if (reader_detail::HoldsMoves(std::string_view(text).substr(
                    bodyStart, text.size() - tokenLength - bodyStart)) &&
                reader_detail::FindMoveOne(text) >= 0) {
                games.push_back(text);
            }
            if (end && !(header && moves)) return games;
            break;
        }
    }
}

TEST(ReadGame, SqueezeAndNormalisationAsWritten) {
    const char* named[] = {"1. e4",     "1 . e4",  "1 .e4", "1... e5", "a  .  b *", ". . .",
                           "  .  ",     "x.  . y", "1.",    "e4 .",    "a . . b",   " .a. ",
                           "1.\t e4 *", "Nf3 . *", "\t\t",  "] *",     "1.e4 ]"};
    std::vector<std::string> lines(std::begin(named), std::end(named));
    std::mt19937 random(12345);
    // Brackets, and the characters the reader's bracket test must tell from them.
    const char alphabet[] = {' ', ' ', '\t', '.', '.', '1', 'e', '4', 'N', 'f', '3',    '*', ']',
                             '[', '{', '}',  '(', ')', 'x', 'x', 'Y', 'y', '_', '\x7F', ';', '$'};
    for (int i = 0; i < 40000; ++i) {
        // Every eighth line long enough to run over several blocks of 64 characters, and
        // some long enough to take a game past its 7000 characters.
        const std::size_t longest = i % 2 ? 13 : i % 8 ? 40 : i % 64 ? 200 : 12000;
        std::string line(random() % longest, ' ');
        for (char& c : line) c = alphabet[random() % sizeof alphabet];
        if (longest == 12000) {
            // No ";", which would make the rest of the line a comment.
            for (char& c : line) c = c == ';' ? 'x' : c;
        }
        if (i % 128 == 0) {
            // Only closing brackets, which take the depth below 0: everything counts.
            for (char& c : line) c = c == '[' || c == '{' || c == '(' ? 'x' : c;
        }
        if (i % 2 == 0) {
            // Mostly lines that need no squeezing: no tab, no two blanks together, no blank
            // at either end.
            for (char& c : line) c = c == '\t' ? '.' : c;
            for (std::size_t k = 1; k < line.size(); ++k) {
                if (line[k] == ' ' && line[k - 1] == ' ') line[k] = 'e';
            }
            if (!line.empty() && line.front() == ' ') line.front() = 'N';
            if (!line.empty() && line.back() == ' ' && random() % 8) line.back() = '3';
        }
        if (random() % 4 == 0) line = "1. e4" + line;
        if (random() % 4 == 0) line += " *";
        // Header lines, which end a game after its moves.
        if (random() % 8 == 0) line = (random() % 2 ? " [" : "[") + line + "]";
        lines.push_back(line);
    }
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    testing::ReadOutcome out = ReadEveryGame(bytes);
    std::vector<std::string> expected = ReferenceGameTexts(lines);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_GT(std::count(out.reasons.begin(), out.reasons.end(), kReadTooLong), 20);
    ASSERT_EQ(out.games.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(out.games[i].gameText, expected[i]) << "game " << i + 1;
    }
}

// A header line read after a game's moves, before any result token, ends that game as if
// with "*" and begins the next one; only a game at the end of the file without a result is
// text that follows the last game.
TEST(ReadGames, HeaderLineAfterTheMovesBeginsTheNextGame) {
    const std::string repertoire =
        "[Event \"Repertoire\"]\n[Opening \"Sicilian\"]\n\n1. e4 c5 2. Nf3 d6\n\n"
        "[Event \"Repertoire\"]\n[Opening \"French\"]\n\n1. e4 e6 2. d4 d5\n"
        "  [Event \"Repertoire\"]  \n1. d4 Nf6 2. c4 e6 *\n"
        "[Event \"Repertoire\"]\n1. c4 e5\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> moveTexts;
        std::string console;
    };
    const std::string lastGame = "\nNon-blank text follows last game\n" + kEnterPrompt;
    const Case cases[] = {
        {"games without results, followed by tags",
         repertoire + "[Event \"Repertoire\"]\n1. Nf3 d5 *\n",
         {"e4 c5 Nf3 d6 ", "e4 e6 d4 d5 ", "d4 Nf6 c4 e6 ", "c4 e5 ", "Nf3 d5 "},
         ""},
        {"the last game without a result",
         repertoire,
         {"e4 c5 Nf3 d6 ", "e4 e6 d4 d5 ", "d4 Nf6 c4 e6 "},
         lastGame},
        // Not a header line: inside a curly-bracket comment, inside a variation, not ending
        // in "]", or among the header lines before the moves.
        {"in a comment", "1. e4 e5 {see\n[Event \"x\"]\n} 2. Nf3 *\n", {"e4 e5 Nf3 "}, ""},
        {"in a variation", "1. e4 e5 (2. d4\n[Event \"x\"]\n) 2. Nf3 *\n", {"e4 e5 Nf3 "}, ""},
        {"not ending in ]", "1. e4 e5\n[%clk 0:01] x\n2. Nf3 *\n", {"e4 e5 x Nf3 "}, ""},
        {"header lines only", "[Event \"a\"]\n\n[Event \"b\"]\n1. e4 *\n", {"e4 "}, ""},
        // A game ended by a header line without move 1 is reported at its own last line.
        {"a game without move 1",
         "e4 e5\n\n[Event \"b\"]\n1. d4 *\n",
         {"d4 "},
         "\nError in game text at or about Line 2, Game 0 or 1\n\nMove 1 not found\n" +
             kEnterPrompt},
        // Its brackets, braces and ";" are text: the game after it is read as any other.
        {"brackets in a header line",
         "1. e4 *\n[Event \"a { b ( ; \"]\n1. d4 d5 *\n",
         {"e4 ", "d4 d5 "},
         ""},
    };
    for (const Case& c : cases) {
        std::string console;
        EXPECT_EQ(MoveTextsOf(c.bytes, &console), c.moveTexts) << c.name;
        EXPECT_EQ(console, c.console) << c.name;
    }
    // ReadGame gives the games one by one; the line counts stop before the header line that
    // begins the next game.
    testing::ReadOutcome out = ReadEveryGame("1. e4\n[A \"1\"]\n1. d4\n[B \"2\"]\n1. c4 *\n");
    ASSERT_EQ(out.games.size(), 3u);
    EXPECT_EQ(out.games[0].gameText, "1.e4\r");
    EXPECT_EQ(out.games[1].gameText, "[A \"1\"]\r1.d4\r");
    EXPECT_EQ(ExtractMoveText(out.games[1]), "d4 ");
    EXPECT_EQ(out.games[2].gameText, "[B \"2\"]\r1.c4 *");
    EXPECT_TRUE(out.reasons.empty());
    LineSource file("1. e4\n[A \"1\"]\n1. d4 *\n");
    ReaderBuffers buffers;
    PrepareReader(buffers);
    EXPECT_EQ(ReadGame(file, buffers).lines, 1);
    EXPECT_EQ(ReadGame(file, buffers).lines, 3);

    // Where each game stands: a game begun by a header line begins on that line; a game
    // without moves is one of the games delimited in the file.
    ScriptedConsole console;
    ConsoleBinding binding(console);
    GameReader reader;
    LineSource places("1. e4\n\n[A \"1\"]\n1. d4\n[B \"2\"]\n{forfeit} 1-0\n[C \"3\"]\n1. c4 *\n");
    ASSERT_TRUE(reader.ReadGames(places, kMaxGamesPerFile));
    ASSERT_EQ(reader.recordCount(), 3);
    const std::pair<int64_t, int64_t> expected[] = {{1, 1}, {2, 3}, {4, 7}};
    for (int i = 1; i <= 3; ++i) {
        const GamePlace place = reader.placeOf(i);
        EXPECT_EQ(std::make_pair(place.number, place.line), expected[i - 1]) << i;
    }
}

// A forfeit or an abandoned game holds nothing but comments, glyphs and its result after its
// header lines: it is skipped without a notice or a wait and not counted, and one line after
// the file's games (after the line of the set-up games) says how many there were.
TEST(ReadGames, GamesWithoutMovesAreSkipped) {
    auto tags = [](const std::string& result, const std::string& more = "") {
        return "[Event \"Rated blitz game\"]\n[White \"a\"]\n[Black \"b\"]\n[Result \"" + result +
               "\"]\n" + more + "\n";
    };
    const std::string setUp = "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n";
    const std::string played = tags("1-0") + "1. e4 { [%clk 0:03:00] } 1... e5 2. Qh5 1-0\n\n";
    const std::string abandoned = tags("0-1", "[Termination \"Abandoned\"]\n") + "0-1\n\n";
    const std::string forfeited =
        tags("1-0", "[Termination \"Time forfeit\"]\n") + "{ White wins on time. } $1 1-0\n\n";
    const std::string noResult = tags("*") + "*\n\n";
    const std::string skipped = "\n Games without moves skipped: ";
    const std::string setUpSkipped = "\n Games from a set-up position skipped: ";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t games;
        std::string console;
    };
    const Case cases[] = {
        {"a server's export", played + abandoned + played + forfeited + noResult + played, 3,
         skipped + "3\n"},
        {"with set-up games",
         abandoned + tags("1-0", setUp) + "1. Kb2 1-0\n\n" + played + tags("*", setUp) + "*\n", 1,
         setUpSkipped + "2\n" + skipped + "1\n"},
        // A comment that holds move 1 is still a comment.
        {"move 1 in a comment", "{1. e4 was never played} 1-0\n" + played, 1, skipped + "1\n"},
        {"a semicolon comment", "; forfeit\n1-0\n" + played, 1, skipped + "1\n"},
        // A move number is no comment: move 1 is looked for, and not found.
        {"a move number", "1. *\n" + played, 1,
         "\nError in game text at or about Line 1, Game 0 or 1\n\nMove 1 not found\n" +
             kEnterPrompt},
        // A bracket that never closes is no comment: the moves after it are read from move 1
        // on, as before.
        {"an unclosed bracket", "[Event \"a\n1. e4 e5 *\n", 1, ""},
        {"none left", abandoned + forfeited, 0, skipped + "2\n"},
    };
    for (const Case& c : cases) {
        std::string console;
        EXPECT_EQ(MoveTextsOf(c.bytes, &console).size(), c.games) << c.name;
        EXPECT_EQ(console, c.console) << c.name;
    }
    // Not counted toward the limit of a file.
    ScriptedConsole console(std::vector<std::string>(4, ""));
    ConsoleBinding binding(console);
    GameReader reader;
    LineSource file(abandoned + played + abandoned + played + played);
    EXPECT_TRUE(reader.ReadGames(file, 2));
    EXPECT_EQ(reader.recordCount(), 2);
    EXPECT_EQ(reader.noMovesSkipped(), 2);
    EXPECT_EQ(console.output(),
              skipped + "2\n\nGames in file exceed 2. Balance ignored.\n" + kEnterPrompt);
}

TEST(HoldsMoves, Cases) {
    struct Case {
        const char* body;
        bool moves;
    } cases[] = {
        {"", false},           {" \r ", false},
        {"{a (b [c} ", false}, {"(1.e4 {x)} e5) [%clk 1]", false},
        {"$1 $23 ", false},    {"$1\rx", true},
        {"; e4 e5\r", false},  {"; e4\re4", true},
        {"{;} e4", true},      {"} e4", true},
        {"1.e4", true},        {"(e4", true},  // never closed
        {"{e4", true},         {"(e4)) ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(reader_detail::HoldsMoves(c.body), c.moves) << c.body;
}

TEST(FindMoveOne, Cases) {
    using reader_detail::FindMoveOne;
    struct Case {
        const char* text;
        long offset;
    };
    const Case cases[] = {
        {"1.e4 e5", 0},
        {"1 e4", 0},
        {"1.d3", 0},
        {"1.Nf3", 0},
        {"1.Nc3", 0},
        {"1.Nd2", -1},
        {"1.Ne2", -1},
        {"1.e5", -1},
        {"1.g1f3", 0},
        {"1.g1-f3", 0},
        {"1.b1c3", 0},
        {"1.g1e2", -1},
        {"1.e2e4", 0},
        {"x1.g1f3", 1},  // the coordinate knight form has no preceding-character test
        {"11.e4", -1},
        {"21.e4", -1},
        {"x1.e4", -1},
        {"[Date \"1997.01.15\"]\r11.e4 c5", -1},
        {"[Date \"1997.01.15\"]\r11.e4 c5 1 e4", 29},
        {"[Round \"1\"]\r1.e4", 12},
        {"1.\re4", -1},
        {"{1 e4}", -1},
        {"{ 1 e4}", 2},
        {"1.  e4", 0},  // the scratch path: squeezed and ". " replaced
        {"1\t e4", 0},
        {"1  Nf3", 0},
        {"", -1},
        {"1", -1},
        {"1.", -1},
        {"1.e", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindMoveOne(c.text), c.offset) << c.text;
}

TEST(ReadGame, MoveOneAfterADateTag) {
    std::vector<std::string> texts = MoveTextsOf(
        "[Date \"1997.01.15\"]\n11. e4 c5 1 e4 e5 *\n[Date \"1997.01.15\"]\n11. e4 *\n");
    EXPECT_EQ(texts, (std::vector<std::string>{"e4 e5 "}));
}

// ----- the index and its notices -----------------------------------------------------------

TEST(ReadGames, Notices) {
    struct Case {
        std::string bytes;
        std::size_t games;
        std::string console;
        int enters;
    };
    const std::string tooLong = "1. e4\n" + std::string(7000, 'x') + "\n";
    const Case cases[] = {
        {"1. e4 *\n1. d4\n", 1, "\nNon-blank text follows last game\n" + kEnterPrompt, 1},
        {"1. e4 *\nno moves 1-0\n1. d4 *\n", 2,
         "\nError in game text at or about Line 2, Game 1 or 2\n\nMove 1 not found\n" +
             kEnterPrompt,
         1},
        {"1. e4 *\n" + tooLong + "1. d4 *\n", 2,
         "\nError in game text at or about Line 3, Game 1 or 2\n\n"
         "Too much game text preceding terminator\n" +
             kEnterPrompt,
         1},
        // The rest of an overlong game is read as the next game.
        {tooLong + "e5 1-0\n", 0,
         "\nError in game text at or about Line 2, Game 0 or 1\n\n"
         "Too much game text preceding terminator\n" +
             kEnterPrompt +
             "\nError in game text at or about Line 3, Game 0 or 1\n\nMove 1 not found\n" +
             kEnterPrompt,
         2},
        {"1. e4 *\n\n\n", 1, "", 0},
    };
    for (const Case& c : cases) {
        ScriptedConsole console(std::vector<std::string>(5, ""));
        ConsoleBinding binding(console);
        GameReader reader;
        LineSource file(c.bytes);
        EXPECT_EQ(reader.ReadGames(file, kMaxGamesPerFile), c.games > 0);
        EXPECT_EQ(static_cast<std::size_t>(reader.recordCount()), c.games);
        EXPECT_EQ(console.output(), c.console);
        EXPECT_EQ(console.reads(), c.enters);
    }
}

TEST(ReadGames, GamesFromASetUpPositionAreSkipped) {
    const std::string endgame = "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 23\"]\n";
    const std::string initial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    auto fen = [](const std::string& value) { return "[FEN \"" + value + "\"]\n"; };
    const std::string skipped = "\n Games from a set-up position skipped: ";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> moveTexts;
        std::string console;
    };
    const Case cases[] = {
        {"beginning at move 23",
         "[SetUp \"1\"]\n" + endgame + "\n23. Kb2 Kg2 *\n",
         {},
         skipped + "1\n"},
        {"playable from the initial position", endgame + "1. e4 e5 *\n", {}, skipped + "1\n"},
        {"the initial position", fen(initial + " w KQkq - 0 1") + "1. e4 e5 *\n", {"e4 e5 "}, ""},
        {"the initial placement alone", fen(initial) + "1. e4 e5 *\n", {"e4 e5 "}, ""},
        {"the initial placement, Black to move",
         fen(initial + " b KQkq - 0 1") + "1... e5 *\n",
         {},
         skipped + "1\n"},
        {"a blank before the placement", fen(" " + initial + " w") + "1. e4 *\n", {"e4 "}, ""},
        {"no closing quote", "[FEN \"8/8/8/8/8/8/8/K6k w\n1. e4 *\n", {}, skipped + "1\n"},
        {"an empty value", fen("") + "1. e4 *\n", {"e4 "}, ""},
        {"a tag of another name",
         "[Fen \"8/8/8/8/8/8/8/K6k w\"]\n[FEN\"8/8/8/8/8/8/8/K6k w\"]\n"
         "1. e4 *\n",
         {"e4 "},
         ""},
        {"not at the start of a line", "x " + endgame + "1. e4 *\n", {"e4 "}, ""},
        // Only the lines before move 1 are looked at, or every line when there is none.
        {"after move 1, in a comment",
         "1. e4 e5 {\n" + endgame + "} 2. Nf3 *\n",
         {"e4 e5 Nf3 "},
         ""},
        {"after the moves of a game without move 1, in a comment",
         "23. Kb2 Kg2 {\n" + endgame + "} *\n",
         {},
         skipped + "1\n"},
        // A header line after the moves begins the next game.
        {"after move 1", "1. e4 e5\n" + endgame + "2. Nf3 *\n", {"e4 e5 "}, skipped + "1\n"},
        // Skipped games count once per file, after its other notices.
        {"three of five",
         endgame + "1. e4 *\n1. d4 *\n" + endgame + "24. Ka2 *\nno moves *\n" + endgame +
             "1. c4 *\n1. Nf3 *\n",
         {"d4 ", "Nf3 "},
         "\nError in game text at or about Line 6, Game 1 or 2\n\nMove 1 not found\n" +
             kEnterPrompt + skipped + "3\n"},
    };
    for (const Case& c : cases) {
        std::string console;
        EXPECT_EQ(MoveTextsOf(c.bytes, &console), c.moveTexts) << c.name;
        EXPECT_EQ(console, c.console) << c.name;
    }

    // No game left: the line comes before the reader reports that it read none.
    ScriptedConsole console;
    ConsoleBinding binding(console);
    GameReader reader;
    LineSource file(endgame + "1. e4 *\n");
    EXPECT_FALSE(reader.ReadGames(file, kMaxGamesPerFile));
    EXPECT_EQ(console.output(), skipped + "1\n");
    EXPECT_EQ(console.reads(), 0);

    // ReadGame alone (as for the Line Key file) reads such a game as any other.
    testing::ReadOutcome out = ReadEveryGame(endgame + "1. e4 *\n");
    ASSERT_EQ(out.games.size(), 1u);
    EXPECT_EQ(ExtractMoveText(out.games[0]), "e4 ");
}

TEST(ReadGames, NoticeWaitsForEnter) {
    // End of input at a notice, which comes while a run is under way, ends the program as a
    // failed run.
    ScriptedConsole console;
    ConsoleBinding binding(console);
    GameReader reader;
    LineSource file("1. e4 *\n1. d4\n");
    try {
        reader.ReadGames(file, kMaxGamesPerFile);
        FAIL() << "the program should have ended";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitCode, kExitFailedRun);
    }
}

std::string Games(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += "[Game \"" + std::to_string(i + 1) + "\"]\n\n1. e4 g" + std::to_string(i + 1) +
                 " *\n\n";
    return bytes;
}

TEST(ReadGames, GameLimit) {
    const std::string notice = "\nGames in file exceed 4000. Balance ignored.\n" + kEnterPrompt;
    struct Case {
        std::string bytes;
        int limit;
        int games;
        std::string console;
    };
    // A game from a set-up position among them is not counted.
    std::string withSetUp = Games(4000);
    withSetUp.insert(withSetUp.find("[Game \"2001\"]"),
                     "[FEN \"8/8/8/8/8/8/8/K6k w\"]\n1. Kb2 *\n");
    const Case cases[] = {
        {Games(4000) + "1. d4 *\nanything at all\n", 4000, 4000, notice},
        {withSetUp, 4000, 4000, "\n Games from a set-up position skipped: 1\n" + notice},
        {Games(4000), 4000, 4000, notice},  // also when nothing follows
        {Games(3999), 4000, 3999, ""},
        {Games(3), 2, 2, "\nGames in file exceed 2. Balance ignored.\n" + kEnterPrompt},
    };
    for (const Case& c : cases) {
        ScriptedConsole console(std::vector<std::string>(3, ""));
        ConsoleBinding binding(console);
        GameReader reader;
        LineSource file(c.bytes);
        EXPECT_TRUE(reader.ReadGames(file, c.limit));
        EXPECT_EQ(console.output(), c.console);
        ASSERT_EQ(reader.recordCount(), c.games);
        EXPECT_EQ(reader.ExtractMoveText(c.games), "e4 g" + std::to_string(c.games) + " ");
    }
}

// Every game is read and counted, but only the move texts asked for are built.
TEST(ReadGames, OnlyTheGamesKeptHaveMoveTexts) {
    ScriptedConsole console(std::vector<std::string>(3, ""));
    ConsoleBinding binding(console);
    GameReader reader;
    LineSource file(Games(10) + "no moves *\n");
    EXPECT_TRUE(reader.ReadGames(file, kMaxGamesPerFile, 3));
    EXPECT_EQ(reader.recordCount(), 10);
    EXPECT_EQ(console.output(),
              "\nError in game text at or about Line 41, Game 10 or 11\n\nMove 1 not found\n" +
                  kEnterPrompt);
    EXPECT_EQ(reader.ExtractMoveText(3), "e4 g3 ");
    EXPECT_EQ(reader.ExtractMoveText(4), "");
}

class GameFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("korva-reader-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path dir_;
};

// A reader given a notice sink hands it every notice, in order, and writes nothing itself.
TEST(GameReaderNotices, GoToTheSinkTheReaderWasGiven) {
    struct Recorder final : NoticeSink {
        std::vector<Notice> notices;
        void show(const Notice& notice) override { notices.push_back(notice); }
    } recorder;
    ScriptedConsole console;
    ConsoleBinding binding(console);
    GameReader reader(recorder);
    LineSource source(
        std::string("[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n1. Ka2 *\n1. e4 *\n1. d4\n"));
    EXPECT_TRUE(reader.ReadGames(source, 1));
    EXPECT_EQ(console.output(), "");
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices[0].lines,
              (std::vector<std::string>{"", " Games from a set-up position skipped: 1"}));
    EXPECT_FALSE(recorder.notices[0].waitForEnter);
    EXPECT_EQ(recorder.notices[1].lines,
              (std::vector<std::string>{"", "Games in file exceed 1. Balance ignored."}));
    EXPECT_TRUE(recorder.notices[1].waitForEnter);
}

TEST_F(GameFiles, Messages) {
    ScriptedConsole console(std::vector<std::string>(3, ""));
    ConsoleBinding binding(console);
    GameReader reader;

    const std::string missing = (dir_ / "missing.txt").string();
    EXPECT_EQ(testing::FailureText(reader.LoadGameFile(missing)),
              "I/O Result : 002 Could not open " + missing);
    EXPECT_EQ(testing::FailureText(reader.LoadGameFile(dir_.string())),
              "I/O Result : 021 Could not open " + dir_.string());

    const std::string empty = write("empty.txt", "");
    EXPECT_EQ(testing::FailureText(reader.LoadGameFile(empty)),
              "File " + empty + " does not hold any games");
    const std::string ctrlZ = write("ctrlz.txt",
                                    "\x1a"
                                    "1. e4 *\n");
    EXPECT_EQ(testing::FailureText(reader.LoadGameFile(ctrlZ)),
              "File " + ctrlZ + " does not hold any games");

    EXPECT_EQ(testing::FailureText(reader.LoadGameFile(write("blank.txt", "\n  \n\t\n"))),
              "No games to get");
    EXPECT_EQ(reader.recordCount(), 0);
    EXPECT_EQ(console.output(), "");

    EXPECT_EQ(testing::FailureText(
                  reader.LoadGameFile(write("games.txt", "1. e4 *\n1. d4 d5 *\n1. c4\n"))),
              "");
    EXPECT_EQ(console.output(), "\nNon-blank text follows last game\n" + kEnterPrompt);
    ASSERT_EQ(reader.recordCount(), 2);
    EXPECT_EQ(reader.ExtractMoveText(1), "e4 ");
    EXPECT_EQ(reader.ExtractMoveText(1), "");  // handed over once
    EXPECT_EQ(reader.ExtractMoveText(2), "d4 d5 ");
    reader.ReleaseGameFile();
    EXPECT_EQ(reader.recordCount(), 0);
    reader.ReleaseGameFile();
    EXPECT_EQ(reader.recordCount(), 0);
}

// The two sample collections: every game is read and replays to its end,
// with as many halfmoves as the collections were made with.
TEST(Corpus, SampleCollectionsReadAndReplay) {
    struct Collection {
        const char* name;
        int halfmoves;
    };
    for (const Collection& c : {Collection{"Sample1.pgn", 29854}, {"Sample2-rich.pgn", 29391}}) {
        std::string path = std::string(KORVA_FIXTURES) + "/gametext/" + c.name;
        ScriptedConsole console;
        ConsoleBinding binding(console);
        Position position;
        GameReader reader;
        const Result<void, std::string> loaded = reader.LoadGameFile(path);
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(console.output(), "");
        ASSERT_EQ(reader.recordCount(), 300) << c.name;
        int halfmoves = 0;
        for (int i = 1; i <= reader.recordCount(); ++i) {
            const std::string text = reader.ExtractMoveText(i);
            ASSERT_GE(text.size(), 2u);
            ASSERT_EQ(text.back(), ' ');
            ASSERT_NE(text.front(), ' ');
            ASSERT_EQ(text.find("  "), std::string::npos) << c.name << " game " << i;
            ASSERT_EQ(text.find_first_of(".{}()[]$\r"), std::string::npos)
                << c.name << " game " << i << ": " << text;
            position.reset();
            int halfmove = 0;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t blank = text.find(' ', at);
                const std::string token = text.substr(at, std::min<std::size_t>(blank - at, 8));
                ++halfmove;
                if (const MoveError code = ApplyMoveToken(position, token); code != kNoMoveError) {
                    ASSERT_TRUE(IsEnPassantRemark(token))
                        << c.name << " game " << i << " halfmove " << halfmove << ": " << token
                        << " (code " << static_cast<int>(code) << ")";
                    --halfmove;  // a remark
                }
                at = blank + 1;
            }
            halfmoves += halfmove;
        }
        EXPECT_EQ(halfmoves, c.halfmoves) << c.name;
    }
}

}  // namespace
}  // namespace korva
