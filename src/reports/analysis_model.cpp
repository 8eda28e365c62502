#include "reports/analysis_model.h"

#include "chess/fen.h"
#include "chess/position.h"
#include "console/text_util.h"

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

AnalysisModel::Variation VariationOf(const GameEntry& entry, bool keyEntry, Position& position) {
    AnalysisModel::Variation v;
    v.moves = MoveTokens(entry.moveText);
    v.joinsAt = entry.matchDepth;
    v.total = entry.totalCount;
    v.exact = entry.exactCount;
    v.keyEntry = keyEntry;
    v.results = entry.results;
    position.reset();
    v.fens.push_back(FenOf(position));
    v.halfmoveTokens.emplace_back();
    WalkHalfmoves(entry.moveText, position, entry.matchDepth,
                  [&v](int, const Position& p, std::string_view token) {
                      v.fens.push_back(FenOf(p));
                      v.halfmoveTokens.emplace_back(token);
                  });
    return v;
}

}  // namespace

std::vector<std::string> MoveTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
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
    const GameTable& table = in.table;
    m.keyFile = in.settings.lineKeyFile;
    m.keyMoves = MoveTokens(table.keyText);
    m.keyHalfmoves = table.keyHalfmoves;
    for (const KeyLinePosition& p : in.keyPositions)
        m.positions.push_back({p.halfmove, p.fen, p.games});
    if (!m.positions.empty()) m.keyFen = m.positions.back().fen;
    {
        Position line;
        m.keyHalfmoveTokens.emplace_back();
        WalkHalfmoves(table.keyText, line, table.keyHalfmoves,
                      [&m](int, const Position&, std::string_view token) {
                          m.keyHalfmoveTokens.emplace_back(token);
                      });
    }
    m.perspective = PerspectiveName(in.settings.perspective);
    m.settings = in.resultSettings;
    m.files = in.files;

    Position position;
    m.gamesIndexed = table.count();
    for (int i = 1; i <= table.count(); ++i) {
        const GameEntry& entry = table.game(i);
        if (entry.matchDepth > 0) ++m.gamesMatched;
        if (entry.matchDepth > 0 && entry.matchDepth == table.keyHalfmoves) ++m.gamesAtLineEnd;
        if (entry.moveText.empty()) continue;
        m.variations.push_back(VariationOf(entry, i == table.keyEntry, position));
    }

    for (std::size_t j = 0; j < in.summary.lines.size(); ++j) {
        const SummaryLine& line = in.summary.lines[j];
        AnalysisModel::SummaryEntry s;
        s.label = GetWord(line.lineText, 1);
        s.halfmove = line.depth + 1;
        s.moveNumber = HalfmoveNumberText(line.depth + 1);
        s.fen = j < in.summaryFens.size() ? in.summaryFens[j] : std::string();
        s.onKeyLine = line.lineText.size() >= 3 && line.lineText[2] == '*';
        for (const StopSlot& slot : line.slots) {
            if (slot.departure.empty()) continue;
            s.departures.push_back({slot.departure, slot.played, slot.results});
        }
        m.summary.push_back(std::move(s));
    }
    return m;
}

}  // namespace korva
