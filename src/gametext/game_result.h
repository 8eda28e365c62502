#pragma once
// A game's result, as the result token that ended it says, and a tally of results.

#include <cstdint>
#include <string_view>

namespace korva {

enum class GameResult : uint8_t { kUnknown = 0, kWhiteWins = 1, kDraw = 2, kBlackWins = 3 };

// "1-0", "(1-0)", "1:0" a win for White; "0-1", "(0-1)", "0:1" a win for Black; "1/2-1/2",
// "1/2", "(draw)", "0.5", "(DRAW)", "DRAW", "Draw" and the one-half bytes BD 2D BD a draw;
// every other token (and none) unknown.
constexpr GameResult ClassifyResultToken(std::string_view token) {
    constexpr std::string_view kWhite[] = {"1-0", "(1-0)", "1:0"};
    constexpr std::string_view kBlack[] = {"0-1", "(0-1)", "0:1"};
    constexpr std::string_view kDraws[] = {"1/2-1/2", "1/2",  "(draw)", "0.5",
                                           "(DRAW)",  "DRAW", "Draw",   "\xBD-\xBD"};
    for (std::string_view t : kWhite)
        if (token == t) return GameResult::kWhiteWins;
    for (std::string_view t : kBlack)
        if (token == t) return GameResult::kBlackWins;
    for (std::string_view t : kDraws)
        if (token == t) return GameResult::kDraw;
    return GameResult::kUnknown;
}

// How many games of a group White won, drew, Black won and ended unknown.
struct ResultCounts {
    int64_t white = 0;
    int64_t draw = 0;
    int64_t black = 0;
    int64_t unknown = 0;

    void add(GameResult result) {
        switch (result) {
            case GameResult::kWhiteWins:
                ++white;
                break;
            case GameResult::kDraw:
                ++draw;
                break;
            case GameResult::kBlackWins:
                ++black;
                break;
            case GameResult::kUnknown:
                ++unknown;
                break;
        }
    }
    ResultCounts& operator+=(const ResultCounts& other) {
        white += other.white;
        draw += other.draw;
        black += other.black;
        unknown += other.unknown;
        return *this;
    }
    int64_t games() const { return white + draw + black + unknown; }
    constexpr bool operator==(const ResultCounts&) const = default;
};

}  // namespace korva
