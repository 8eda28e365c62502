// The cut of a plain file into pieces: a cut stands only after a line that ends with a result
// token and before a blank or header line, and the pieces, whatever their nominal size, are
// the whole file once, in order, each beginning at a cut.
#include "gametext/file_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_work_dir.h"

namespace korva {
namespace {

TEST(FilePieces, CutsOnlyAfterALastLineOfAGame) {
    struct Cut {
        std::string bytes;  // the cut is tested after the first "|", which is taken out
        bool cut;
    };
    const Cut cuts[] = {
        {"1. e4 e5 1-0\n|\n[Event", true},
        {"1. e4 e5 0-1\n|[Event", true},
        {"1. e4 e5 1/2-1/2\r\n|\r\n", true},
        {"1. e4 e5 *  \n|\n", true},                             // blanks after the token
        {"*\n|\n", true},                                        // the token alone on its line
        {"1. e4 e5 1-0\n|1. d4", false},                         // a move follows at once
        {"1. e4 e5 21-0\n|\n", false},                           // no token: a longer word
        {"[Result \"1-0\"]\n|\n", false},                        // a header line
        {"1. e4 e5 1-0\r|\n\n", false},                          // inside a CR LF pair
        {"1. e4 e5\n|\n", false},                                // no result
        {"1. e4 e5 1-0|\n\n", false},                            // not after a line feed
        {std::string(3000, 'x') + " 1-0\n|\n", true},            // a long line: only its end counts
        {"1. e4 1-0" + std::string(300, ' ') + "\n|\n", false},  // blanks past the look-back
        {"\xEF\xBB\xBF"
         "1-0\n|\xEF\xBB\xBF[",
         false},  // a byte-order mark would follow
    };
    for (const Cut& c : cuts) {
        std::string bytes = c.bytes;
        const std::size_t at = bytes.find('|');
        bytes.erase(at, 1);
        // Bytes in front, so that the look-back does not reach the start.
        const std::string padded = std::string(kCutLookBack, '\n') + bytes;
        EXPECT_EQ(IsPieceCut(padded.data(), padded.size(), at + kCutLookBack), c.cut) << c.bytes;
    }
}

TEST(FilePieces, PiecesAreTheWholeFileInOrderForAnySize) {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "[Event \"" + std::to_string(i) + "\"]\n\n1. e4 {" +
                std::string(static_cast<std::size_t>(i * 37 % 700), 'c') + "} e5 " +
                (i % 3 == 0 ? "1-0" : "*") + "\n\n";
        if (i % 7 == 0) text += std::string(3000, 'z') + "\n";  // a stretch with no cut
    }
    testing::TempWorkDir dir;
    testing::TempWorkDir::WriteFile("games.pgn", text);
    Result<InputFile, int> file = InputFile::Open("games.pgn");
    ASSERT_TRUE(file.ok());
    std::string buffer;  // one for all, as a thread keeps it from piece to piece
    for (const std::size_t size : {1u, 50u, 257u, 1000u, 4096u, 100000u}) {
        const FilePieces pieces{file.value().size(), size};
        std::string whole;
        int64_t next = 0;
        for (std::size_t k = 0; k < pieces.count(); ++k) {
            const PieceBytes piece = ReadPiece(file.value(), pieces, k, buffer);
            ASSERT_EQ(piece.errorCode, 0);
            if (piece.bytes.empty()) continue;
            EXPECT_EQ(piece.offset, next) << size << " piece " << k;
            if (piece.offset > 0) {
                EXPECT_TRUE(
                    IsPieceCut(text.data(), text.size(), static_cast<std::size_t>(piece.offset)));
            }
            next = piece.offset + static_cast<int64_t>(piece.bytes.size());
            whole += piece.bytes;
            EXPECT_EQ(piece.reachesEnd, next == static_cast<int64_t>(text.size())) << size;
        }
        EXPECT_EQ(whole, text) << size;
    }
}

}  // namespace
}  // namespace korva
