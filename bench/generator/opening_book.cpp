/*
 * Builds a tree of opening sequences from a table of game counts and draws the opening of a game
 * from it by weight. The constructor stores a node for each sequence under its moves joined by
 * blanks, and hangs the last move on the node of the moves before it. walk goes from node to node,
 * extending that same key by the move it drew. It only reads the tree, so threads can share one
 * book if each brings its own Random. EcoCode does not use the tree: it compares a game's moves as
 * text with a fixed table of starts.
 */
#include "generator/opening_book.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace korva::generator {

namespace {

// One sequence of the book: moves is the whole line from the initial position, and games counts
// the games that went through it.
struct BookLine {
    uint32_t games;
    const char* moves;
};

constexpr BookLine kBook[] = {
#include "generator/openings.inc"
};

// The games the book was made from.
constexpr uint32_t kBookGames = 40000;

// The moves must be spelled as in the game's own list, check marks included (as in Bb5+), because
// the two are compared as text.
struct EcoStart {
    const char* moves;
    const char* code;
};

// Known starts and their codes; the longest start a game's moves begin with gives its code.
constexpr EcoStart kEcoStarts[] = {
    {"", "A00"},
    {"Nf3", "A04"},
    {"Nf3 d5", "A06"},
    {"Nf3 Nf6", "A05"},
    {"c4", "A10"},
    {"c4 e5", "A20"},
    {"c4 Nf6", "A15"},
    {"c4 c5", "A30"},
    {"b3", "A01"},
    {"f4", "A02"},
    {"g3", "A00"},
    {"d4", "A40"},
    {"d4 Nf6", "A45"},
    {"d4 Nf6 Nf3", "A46"},
    {"d4 Nf6 c4", "A50"},
    {"d4 Nf6 c4 c5", "A56"},
    {"d4 Nf6 c4 e6", "E00"},
    {"d4 Nf6 c4 e6 Nc3 Bb4", "E20"},
    {"d4 Nf6 c4 e6 Nf3 b6", "E12"},
    {"d4 Nf6 c4 e6 g3", "E01"},
    {"d4 Nf6 c4 g6", "E60"},
    {"d4 Nf6 c4 g6 Nc3 d5", "D80"},
    {"d4 Nf6 c4 g6 Nc3 Bg7 e4", "E70"},
    {"d4 Nf6 c4 g6 Nc3 Bg7 e4 d6 Nf3", "E90"},
    {"d4 d5", "D00"},
    {"d4 d5 Nf3", "D02"},
    {"d4 d5 c4", "D06"},
    {"d4 d5 c4 c6", "D10"},
    {"d4 d5 c4 dxc4", "D20"},
    {"d4 d5 c4 e6", "D30"},
    {"d4 d5 c4 e6 Nc3", "D31"},
    {"d4 d5 c4 e6 Nc3 Nf6", "D35"},
    {"d4 f5", "A80"},
    {"d4 e6", "A40"},
    {"d4 g6", "A40"},
    {"e4", "B00"},
    {"e4 e5", "C20"},
    {"e4 e5 Nf3", "C40"},
    {"e4 e5 Nf3 Nf6", "C42"},
    {"e4 e5 Nf3 d6", "C41"},
    {"e4 e5 Nf3 Nc6", "C44"},
    {"e4 e5 Nf3 Nc6 d4", "C45"},
    {"e4 e5 Nf3 Nc6 Nc3", "C46"},
    {"e4 e5 Nf3 Nc6 Bc4", "C50"},
    {"e4 e5 Nf3 Nc6 Bc4 Nf6", "C55"},
    {"e4 e5 Nf3 Nc6 Bc4 Bc5", "C50"},
    {"e4 e5 Nf3 Nc6 Bb5", "C60"},
    {"e4 e5 Nf3 Nc6 Bb5 a6", "C68"},
    {"e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6", "C77"},
    {"e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O", "C78"},
    {"e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7", "C84"},
    {"e4 e5 Nc3", "C25"},
    {"e4 e5 f4", "C30"},
    {"e4 e5 Bc4", "C23"},
    {"e4 c5", "B20"},
    {"e4 c5 Nc3", "B23"},
    {"e4 c5 c3", "B22"},
    {"e4 c5 Nf3", "B27"},
    {"e4 c5 Nf3 Nc6", "B30"},
    {"e4 c5 Nf3 Nc6 d4 cxd4 Nxd4", "B32"},
    {"e4 c5 Nf3 Nc6 d4 cxd4 Nxd4 Nf6 Nc3", "B33"},
    {"e4 c5 Nf3 e6", "B40"},
    {"e4 c5 Nf3 e6 d4 cxd4 Nxd4", "B41"},
    {"e4 c5 Nf3 d6", "B50"},
    {"e4 c5 Nf3 d6 Bb5+", "B51"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4", "B53"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6", "B54"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3", "B56"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 Nc6", "B56"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 Nc6 Bg5", "B60"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 g6", "B70"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 e6", "B80"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6", "B90"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be3", "B90"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be2", "B92"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 f4", "B93"},
    {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Bg5", "B94"},
    {"e4 e6", "C00"},
    {"e4 e6 d4 d5", "C01"},
    {"e4 e6 d4 d5 e5", "C02"},
    {"e4 e6 d4 d5 Nd2", "C03"},
    {"e4 e6 d4 d5 Nc3", "C10"},
    {"e4 e6 d4 d5 Nc3 Bb4", "C15"},
    {"e4 c6", "B10"},
    {"e4 c6 d4 d5", "B12"},
    {"e4 c6 d4 d5 Nc3", "B15"},
    {"e4 d5", "B01"},
    {"e4 Nf6", "B02"},
    {"e4 d6", "B07"},
    {"e4 g6", "B06"},
};

// Matches whole moves only: after the start the text must end or go on with a blank, so a start
// ending in Nf3 does not match a game that has Nf3+ there.
bool StartsWith(const std::string& text, std::string_view start) {
    if (start.empty()) return true;
    if (text.size() < start.size() || text.compare(0, start.size(), start) != 0) return false;
    return text.size() == start.size() || text[start.size()] == ' ';
}

}  // namespace

OpeningBook::OpeningBook() {
    // walk stops at a node with zero games, so the root needs a count before a first move can be
    // drawn.
    nodes_[""].games = kBookGames;
    for (const BookLine& line : kBook) {
        const std::string moves = line.moves;
        // "e4 e5 Nf3" splits into the parent "e4 e5" and the move "Nf3"; a single move such as
        // "e4" has no blank and hangs on the root.
        const std::size_t blank = moves.rfind(' ');
        const std::string before = blank == std::string::npos ? "" : moves.substr(0, blank);
        const std::string last = blank == std::string::npos ? moves : moves.substr(blank + 1);
        nodes_[moves].games = line.games;
        // This creates the parent if its own line has not been read yet; that line later sets only
        // the count and keeps the list. The order of the moves in next decides which move a draw
        // selects, so reordering the table changes the games a seed gives.
        nodes_[before].next.emplace_back(last, line.games);
    }
}

std::vector<std::string> OpeningBook::walk(Random& random) const {
    std::vector<std::string> moves;
    std::string sofar;
    for (;;) {
        const auto found = nodes_.find(sofar);
        if (found == nodes_.end() || found->second.games == 0) break;
        // The draw covers all games of the node, not just those that stayed in the book. With 100
        // games and next moves of 60 and 30, a draw of 75 passes the first, becomes 15 and takes
        // the second; a draw of 95 ends at 5 with nothing chosen.
        uint32_t draw = random.below(found->second.games);
        const std::string* chosen = nullptr;
        for (const auto& [move, games] : found->second.next) {
            if (draw < games) {
                chosen = &move;
                break;
            }
            draw -= games;
        }
        if (chosen == nullptr) break;
        moves.push_back(*chosen);
        if (!sofar.empty()) sofar += ' ';
        sofar += *chosen;
    }
    return moves;
}

std::string_view EcoCode(const std::vector<std::string>& moves) {
    std::string text;
    // The longest start in the table has 11 halfmoves, so 12 are enough; a longer start would need
    // a higher limit.
    for (std::size_t i = 0; i < moves.size() && i < 12; ++i) {
        if (i > 0) text += ' ';
        text += moves[i];
    }
    std::string_view best = "A00";
    std::size_t bestLength = 0;
    for (const EcoStart& start : kEcoStarts) {
        const std::string_view s = start.moves;
        // The length test makes the longest match win wherever it stands in the table: e4 c5 Nf3
        // Nf6 matches "", "e4", "e4 c5" and "e4 c5 Nf3", and gets B27.
        if (s.size() >= bestLength && StartsWith(text, s)) {
            best = start.code;
            bestLength = s.size();
        }
    }
    return best;
}

}  // namespace korva::generator
