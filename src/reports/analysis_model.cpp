/*
 * Copies a finished run into a model in one pass: the key line and its positions, then the game
 * counts, the shown variations and the summary lines. One Position serves as scratch board for
 * every replay, so its contents mean nothing between steps, and code here that walks moves resets
 * it first. Index order ties the parts together: FENs and tokens are numbered by halfmove from 0,
 * and the summary's FENs by line.
 */
#include "reports/analysis_model.h"

#include "chess/fen.h"
#include "chess/position.h"
#include "console/text_util.h"
#include "run/result_positions.h"

namespace korva {

namespace {

const char* PerspectiveName(uint8_t perspective) {
    switch (perspective) {
        case kPerspectiveWhite:
            return "white";
        case kPerspectiveBlack:
            return "black";
        default:
            return "both";
    }
}

// fens and halfmoveTokens grow in step: element 0 is the start position with an empty token, then
// the walk adds one to each per halfmove. An entry that joins at halfmove 3, walked to there, has
// four of each.
AnalysisModel::Variation VariationOf(const Variation& entry, bool keyEntry, Position& position) {
    AnalysisModel::Variation v;
    v.moves = MoveTokens(entry.moves);
    v.joinsAt = entry.joinsAt;
    v.total = entry.totalCount;
    v.exact = entry.exactCount;
    v.keyEntry = keyEntry;
    v.results = entry.results;
    position.reset();
    v.fens.push_back(FenOf(position));
    v.halfmoveTokens.emplace_back();
    WalkHalfmoves(entry.moves, position, entry.joinsAt,
                  [&v](int32_t, const Position& p, std::string_view token) {
                      v.fens.push_back(FenOf(p));
                      v.halfmoveTokens.emplace_back(token);
                  });
    return v;
}

}  // namespace

std::vector<std::string> MoveTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    // A run of blanks gives no empty token. In "e4  c5" the second blank is found at its own
    // start, so nothing is added and the search moves on to "c5".
    while (at < text.size()) {
        std::size_t blank = text.find(' ', at);
        if (blank == std::string_view::npos) blank = text.size();
        if (blank > at) tokens.emplace_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    return tokens;
}

AnalysisModel BuildAnalysisModel(const ModelInputs& in) {
    AnalysisModel m;
    const RunResult& r = in.result;
    Position position;
    m.keyFile = in.settings.lineKeyFile;
    m.keyMoves = MoveTokens(r.keyLine.moveText);
    m.keyHalfmoves = r.keyLine.halfmoves;
    for (const KeyLinePosition& p : CountKeyLinePositions(r.keyLine, r.games, position, in.pool)) {
        m.positions.push_back({p.halfmove, p.fen, p.games});
    }
    // The key position is the last on the line; without positions keyFen stays empty.
    if (!m.positions.empty()) m.keyFen = m.positions.back().fen;
    position.reset();
    m.keyHalfmoveTokens.emplace_back();
    WalkHalfmoves(r.keyLine.moveText, position, r.keyLine.halfmoves,
                  [&m](int32_t, const Position&, std::string_view token) {
                      m.keyHalfmoveTokens.emplace_back(token);
                  });
    m.perspective = PerspectiveName(in.settings.perspective);
    m.settings = in.resultSettings;
    m.files = in.files;

    m.gamesIndexed = r.games.count();
    // Games are numbered from 1 here, so the last one is count() itself.
    for (int64_t i = 1; i <= r.games.count(); ++i) {
        if (!r.matches.matched(i)) continue;
        ++m.gamesMatched;
        if (r.matches.depthOf(i) == r.keyLine.halfmoves) ++m.gamesAtLineEnd;
    }
    for (std::size_t i = 0; i < r.variations.entries.size(); ++i) {
        if (!r.variations.shown(i)) continue;
        // isKeyEntry takes the index in the full list, not the place among the shown variations,
        // which differs once one is skipped.
        m.variations.push_back(
            VariationOf(r.variations.entries[i], r.variations.isKeyEntry(i), position));
    }
    m.leftOutVariations = r.variations.leftOut;
    m.leftOutVariationGames = r.variations.leftOutGames;

    const std::vector<std::string> fens = SummaryLineFens(r.summary, r.games, position);
    for (std::size_t j = 0; j < r.summary.lines.size(); ++j) {
        const SummaryLine& line = r.summary.lines[j];
        AnalysisModel::SummaryEntry s;
        s.label = GetWord(line.lineText, 1);
        // The depth counts the halfmoves before the departure: depth 4 gives departing halfmove 5,
        // while the FEN stays that of the position before it.
        s.halfmove = line.depth + 1;
        s.moveNumber = HalfmoveNumberText(line.depth + 1);
        s.fen = fens[j];
        // "a * 2...": the mark follows the label and a blank, whatever the label's length.
        const std::size_t mark = s.label.size() + 1;
        s.onKeyLine = line.lineText.size() > mark && line.lineText[mark] == '*';
        for (const StopSlot& slot : line.slots) {
            // Slots without a departure are dropped, so an index into departures is not a slot
            // number.
            if (slot.departure.empty()) continue;
            s.departures.push_back({slot.departure, slot.played, slot.results});
        }
        m.summary.push_back(std::move(s));
    }
    return m;
}

}  // namespace korva
