#pragma once
// The generator's opening book: the opening moves of the benchmark collections with how
// often each sequence was played, walked move by move in proportion to those counts.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generator/random_moves.h"

namespace korva::generator {

class OpeningBook {
  public:
    OpeningBook();

    // The book moves of one game: from the initial position, each next move drawn by how
    // many games of the collections went on with it, until the draw falls on the games that
    // left the book there (or the book ends).
    std::vector<std::string> walk(Random& random) const;

  private:
    struct Node {
        uint32_t games = 0;
        std::vector<std::pair<std::string, uint32_t>> next;
    };
    std::unordered_map<std::string, Node> nodes_;  // by the moves so far, joined by blanks
};

// The ECO code an export would give the opening of these moves (the longest known start).
std::string_view EcoCode(const std::vector<std::string>& moves);

}  // namespace korva::generator
