/*
 * Builds the JSON tree of a result from the model, one helper for each larger section, and turns
 * it into the text that is written out or embedded in the map page. The objects are ordered_json,
 * so the order of the assignments is the order of the keys in the output. Arrays follow the order
 * of the model's vectors. The map page names values by key and index, as in "variations.0.total",
 * so a renamed key or a reordered array must be changed there as well.
 */
#include "reports/result_json.h"

#include <nlohmann/json.hpp>

#include "reports/report_file.h"
#include "reports/utf8_text.h"

namespace korva {

namespace {

using Json = nlohmann::ordered_json;

// The library's dump throws on a string that is not valid UTF-8, so bytes that may be in another
// encoding are converted before they enter the tree.
Json Text(std::string_view bytes) {
    return Json(Utf8OrLatin1(bytes));
}

Json Texts(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const std::string& t : texts) list.push_back(Text(t));
    return list;
}

// An absent value becomes null and keeps its key, so a filter set to 0 still differs from one that
// was not set.
template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json OrNullText(const std::optional<std::string>& value) {
    return value ? Text(*value) : Json(nullptr);
}

// Used for variations and departures alike, so both carry the same four keys that the results
// cells of the map page refer to.
Json Results(const ResultCounts& r) {
    Json j = Json::object();
    j["white"] = r.white;
    j["draw"] = r.draw;
    j["black"] = r.black;
    j["unknown"] = r.unknown;
    return j;
}

Json Key(const AnalysisModel& m) {
    Json key = Json::object();
    key["file"] = Text(m.keyFile);
    key["moves"] = Texts(m.keyMoves);
    key["halfmoves"] = m.keyHalfmoves;
    key["fen"] = m.keyFen;
    // The map's script reads this array by a node's spine index, so its elements must stay in the
    // order of the model's positions.
    Json positions = Json::array();
    for (const AnalysisModel::KeyPosition& p : m.positions) {
        Json e = Json::object();
        e["halfmove"] = p.halfmove;
        e["fen"] = p.fen;
        e["games"] = p.games;
        positions.push_back(std::move(e));
    }
    key["positions"] = std::move(positions);
    return key;
}

Json SettingsOf(const AnalysisModel& m) {
    Json s = Json::object();
    s["perspective"] = m.perspective;
    s["limits"] = m.settings.limits;
    s["strict"] = m.settings.strict;
    s["min_games"] = m.settings.minGames;
    Json f = Json::object();
    const ResultSettings& filters = m.settings;
    f["player"] = OrNullText(filters.player);
    f["color"] = OrNullText(filters.color);
    f["min_elo"] = OrNull(filters.minElo);
    f["max_elo"] = OrNull(filters.maxElo);
    f["since"] = OrNullText(filters.since);
    f["until"] = OrNullText(filters.until);
    // null stands for no speed filter, while a list that is set but empty comes out as [].
    f["speed"] = filters.speed ? Texts(*filters.speed) : Json(nullptr);
    s["filters"] = std::move(f);
    return s;
}

Json Files(const AnalysisModel& m) {
    Json files = Json::array();
    for (const AnalysisModel::SearchFile& file : m.files) {
        Json e = Json::object();
        e["name"] = Text(file.name);
        e["games_read"] = file.gamesRead;
        e["games_indexed"] = file.gamesIndexed;
        Json left = Json::object();
        left["too_long"] = file.leftOut.tooLong;
        left["set_up"] = file.leftOut.setUp;
        left["no_moves"] = file.leftOut.noMoves;
        left["bad_move"] = file.leftOut.badMove;
        left["filtered"] = file.leftOut.filtered;
        e["left_out"] = std::move(left);
        e["notices"] = Texts(file.notices);
        files.push_back(std::move(e));
    }
    return files;
}

Json VariationList(const AnalysisModel& m) {
    Json list = Json::array();
    for (const AnalysisModel::Variation& v : m.variations) {
        Json e = Json::object();
        e["moves"] = Texts(v.moves);
        e["joins_at"] = v.joinsAt;
        e["total"] = v.total;
        e["exact"] = v.exact;
        e["key_entry"] = v.keyEntry;
        e["results"] = Results(v.results);
        list.push_back(std::move(e));
    }
    return list;
}

Json Summary(const AnalysisModel& m) {
    Json list = Json::array();
    for (const AnalysisModel::SummaryEntry& s : m.summary) {
        Json e = Json::object();
        e["label"] = Text(s.label);
        e["halfmove"] = s.halfmove;
        e["move_number"] = s.moveNumber;
        e["fen"] = s.fen;
        e["on_key_line"] = s.onKeyLine;
        // The map addresses a departure by two indices, as in "summary.2.departures.0.games", so
        // none may be skipped here.
        Json departures = Json::array();
        for (const AnalysisModel::Departure& d : s.departures) {
            Json dep = Json::object();
            dep["move"] = Text(d.move);
            dep["games"] = d.games;
            dep["results"] = Results(d.results);
            departures.push_back(std::move(dep));
        }
        e["departures"] = std::move(departures);
        list.push_back(std::move(e));
    }
    return list;
}

}  // namespace

std::string ResultJsonText(const AnalysisModel& m) {
    Json root = Json::object();
    root["format"] = "korva-result";
    root["version"] = 1;
    root["key"] = Key(m);
    root["settings"] = SettingsOf(m);
    root["files"] = Files(m);
    Json totals = Json::object();
    totals["games_indexed"] = m.gamesIndexed;
    totals["games_matched"] = m.gamesMatched;
    totals["games_at_line_end"] = m.gamesAtLineEnd;
    root["totals"] = std::move(totals);
    root["variations"] = VariationList(m);
    Json left = Json::object();
    left["variations"] = m.leftOutVariations;
    left["games"] = m.leftOutVariationGames;
    root["left_out_variations"] = std::move(left);
    root["summary"] = Summary(m);
    // Every string is valid UTF-8 already; the library writes it as it is. A "<" can stand
    // only inside a string, and is written "\u003c" there: the map page then holds the text
    // byte for byte with no "</" or "<!--" that could end or upset its script element.
    const std::string dumped = root.dump(2);
    std::string text;
    // The extra byte is for the final line end. The text still grows past this when a "<" takes
    // six characters in place of one.
    text.reserve(dumped.size() + 1);
    for (char c : dumped) {
        if (c == '<') {
            text += "\\u003c";
        } else {
            text += c;
        }
    }
    text += '\n';
    return text;
}

Result<void, std::string> WriteResultFile(const ReportTarget& target, std::string_view text,
                                          const SinkWrapper& wrap) {
    Result<ReportFile, std::string> opened = ReportFile::Open(target, wrap);
    if (!opened) return Fail(opened.error());
    ReportFile& file = opened.value();
    // writeLine ends the line itself, so one line end is taken off the text first, or the file
    // would end in an empty line.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // The return value can be ignored because close gives the message for a write that failed
    // here.
    file.writeLine(text);
    return file.close();
}

}  // namespace korva
