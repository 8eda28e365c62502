#pragma once
// The result of a run as the JSON and the map show it: one plain value, built from the run's
// state by BuildAnalysisModel, that both writers only read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gametext/game_result.h"
#include "run/run_result.h"
#include "run/worker_pool.h"
#include "settings/settings.h"

namespace korva {

// The settings of a run that only the command line gives (the dialogue's runs keep these
// defaults: the classic limits, a bad move ends the run, every variation listed).
struct ResultSettings {
    std::string limits = "classic";
    bool strict = true;
    int64_t minGames = 1;
    std::optional<std::string> player;
    std::optional<std::string> color;
    std::optional<int64_t> minElo;
    std::optional<int64_t> maxElo;
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<std::vector<std::string>> speed;
};

struct AnalysisModel {
    struct KeyPosition {
        int halfmove = 0;
        std::string fen;
        int64_t games = 0;
    };
    struct LeftOut {
        int64_t tooLong = 0;
        int64_t setUp = 0;
        int64_t noMoves = 0;
        int64_t badMove = 0;
        int64_t filtered = 0;
    };
    struct SearchFile {
        std::string name;
        int64_t gamesRead = 0;
        int64_t gamesIndexed = 0;
        LeftOut leftOut;
        std::vector<std::string> notices;
    };
    struct Variation {
        std::vector<std::string> moves;  // the entry's tokens, remarks included
        int joinsAt = 0;
        int64_t total = 0;
        int64_t exact = 0;
        bool keyEntry = false;
        ResultCounts results;
        // For the map, not in the JSON: the FEN after each halfmove 0..joinsAt and the token
        // of each halfmove 1..joinsAt (element 0 empty).
        std::vector<std::string> fens;
        std::vector<std::string> halfmoveTokens;
    };
    struct Departure {
        std::string move;
        int64_t games = 0;
        ResultCounts results;
    };
    struct SummaryEntry {
        std::string label;
        int halfmove = 0;  // the departing halfmove
        std::string moveNumber;
        std::string fen;
        bool onKeyLine = false;
        std::vector<Departure> departures;
    };

    std::string keyFile;
    std::vector<std::string> keyMoves;
    int keyHalfmoves = 0;
    std::string keyFen;
    std::vector<KeyPosition> positions;
    // For the map, not in the JSON: the token of each of the line's halfmoves (element 0
    // empty).
    std::vector<std::string> keyHalfmoveTokens;

    std::string perspective = "both";
    ResultSettings settings;

    std::vector<SearchFile> files;
    int64_t gamesIndexed = 0;
    int64_t gamesMatched = 0;
    int64_t gamesAtLineEnd = 0;
    std::vector<Variation> variations;
    int64_t leftOutVariations = 0;
    int64_t leftOutVariationGames = 0;
    std::vector<SummaryEntry> summary;
};

// What the model is made of: the run's settings and result, and the search files as they
// were read (the reader's counts and notices, which the result does not keep).
struct ModelInputs {
    const Settings& settings;
    const ResultSettings& resultSettings;
    const RunResult& result;
    const std::vector<AnalysisModel::SearchFile>& files;
    WorkerPool* pool = nullptr;  // the threads that count the games on the key line's positions
};

// The one function that turns the run's result into the model. It replays the games that
// stood on the key line's positions, to count them, and the key line and the variations, for
// their positions.
AnalysisModel BuildAnalysisModel(const ModelInputs& inputs);

// The tokens of a move text ("e4 c5 " gives "e4", "c5").
std::vector<std::string> MoveTokens(std::string_view text);

}  // namespace korva
