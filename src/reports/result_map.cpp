/*
 * Draws the result as a single HTML page: an SVG map of the move orders, two tables, and the JSON
 * result embedded for the page's script. LayOutMap first decides the columns, rows, nodes and
 * edges; MapWriter then turns rows into pixel heights in its constructor and builds the page from
 * const methods that only read the model and the layout. The layout refers to variations and
 * summary entries by index, so both must come from the same model. Many drawn numbers carry a
 * data-json attribute with their dotted path in the embedded JSON, which ties the drawing to the
 * key names used there.
 */
#include "reports/result_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "reports/map_layout.h"
#include "reports/utf8_text.h"

namespace korva {

namespace {

// Sizes, in CSS pixels at 100 % zoom.
constexpr int kColumn = 124;  // from one halfmove's column to the next
// Half a board is 48 pixels, so the board of column 0 starts 16 pixels from the left edge.
constexpr int kLeft = 64;     // the centre of column 0
constexpr int kSquare = 12;   // a square of a small board
// 96 pixels, which is less than the 124 of a column, so boards in neighbouring columns stay 28
// pixels apart.
constexpr int kBoard = 8 * kSquare;
constexpr int kBoardTop = 30;  // below the column headings
// 30 + 96 + 52 = 178. The gap below the boards holds the line with the game counts, whose baseline
// is at 142.
constexpr int kSpineY = kBoardTop + kBoard + 52;
constexpr int kRowBase = 48;   // the least height of a row
constexpr int kStubStep = 16;  // between the stubs of one node
constexpr int kStubLength = 30;

// Colours that readers with any common colour-vision deficiency still tell apart (blue and
// vermilion), drawn solid for White and dashed for Black besides.
constexpr const char* kWhiteColour = "#0072B2";
// Both colours go into the style sheet twice, for the stubs and for the legend swatches, so a
// change here keeps the two alike.
constexpr const char* kBlackColour = "#D55E00";

// Fit for element text and for quoted attribute values alike. The text is walked once, so the "&"
// of an entity just written is not escaped again; for the same reason a text must pass through
// here only once on its way to the page.
std::string Escape(std::string_view bytes) {
    const std::string text = Utf8OrLatin1(bytes);
    std::string out;
    out.reserve(text.size());
    // Walking byte by byte is enough, since the bytes of a multi-byte UTF-8 character are all
    // above the ASCII range and cannot match a case.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Num(int64_t n) {
    return std::to_string(n);
}

// A drawn number with the JSON value it shows.
std::string Value(const std::string& path, int64_t n) {
    // tspan is the inline element inside SVG text, where an HTML span would not be drawn. The path
    // goes in unescaped, so it may hold only key names, digits and dots.
    return "<tspan data-json=\"" + path + "\">" + Num(n) + "</tspan>";
}
std::string HtmlValue(const std::string& path, int64_t n) {
    return "<span data-json=\"" + path + "\">" + Num(n) + "</span>";
}

// "2..." or "3." before the move of halfmove h.
std::string MoveNumber(int h) {
    // Halfmoves count from 1: 3 gives 2 / 2 + 1 = 2 and "2.", while 4 gives 3 / 2 + 1 = 2 and
    // "2...".
    return std::to_string((h - 1) / 2 + 1) + (h % 2 == 1 ? "." : "...");
}

// "1. e4 c5 2. Nf3" from the tokens of halfmoves 1, 2, ... (element 0 unused).
std::string MovesText(const std::vector<std::string>& tokens) {
    std::string text;
    // An empty list gives an empty text, as does one with element 0 alone. Only White's moves get
    // a number, since the text always starts at halfmove 1.
    for (std::size_t h = 1; h < tokens.size(); ++h) {
        if (!text.empty()) text += ' ';
        if (h % 2 == 1) text += std::to_string((h - 1) / 2 + 1) + ". ";
        text += tokens[h];
    }
    return text;
}

std::string ResultsText(const ResultCounts& r) {
    return "White won " + Num(r.white) + ", drawn " + Num(r.draw) + ", Black won " + Num(r.black) +
           ", unknown " + Num(r.unknown);
}

std::string ResultsCell(const std::string& path, const ResultCounts& r) {
    // At least 1, so that an entry without games does not divide by zero below.
    const int64_t all = std::max<int64_t>(1, r.games());
    std::string bar = "<span class=\"bar\">";
    // The letters are the class names the style sheet colours inside .bar, and their order is that
    // of the segments from left to right.
    const std::pair<const char*, int64_t> parts[] = {
        {"w", r.white}, {"d", r.draw}, {"b", r.black}, {"u", r.unknown}};
    for (const auto& [cls, n] : parts) {
        if (n == 0) continue;
        // The division rounds down, so the segments do not add up to more than the bar: three
        // results with 1 game each out of 3 get 33% each and leave 1% empty.
        bar += "<i class=\"" + std::string(cls) + "\" style=\"width:" + Num(n * 100 / all) +
               "%\"></i>";
    }
    bar += "</span>";
    return bar + " W " + HtmlValue(path + ".white", r.white) + " &middot; D " +
           HtmlValue(path + ".draw", r.draw) + " &middot; B " +
           HtmlValue(path + ".black", r.black) + " &middot; ? " +
           HtmlValue(path + ".unknown", r.unknown);
}

std::string Fixed(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

// The pieces of a FEN placement on a small board whose top left corner is x, y.
std::string SmallBoard(std::string_view fen, int x, int y) {
    // The squares come from the pattern that svg() defines under the id "squares", so this board
    // can only stand inside that drawing. One rectangle thus replaces 64.
    std::string svg = "<rect class=\"board\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" +
                      Num(kBoard) + "\" height=\"" + Num(kBoard) + "\" fill=\"url(#squares)\"/>";
    // Both count from the top left corner, since a FEN placement starts with the eighth rank and
    // its a-file.
    int rank = 0;
    int file = 0;
    for (char c : Placement(fen)) {
        if (c == '/') {
            ++rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // A digit stands for that many empty squares: in "3p4" the pawn is drawn at file 3,
            // the fourth square from the left.
            file += c - '0';
        } else {
            const bool white = c >= 'A' && c <= 'Z';
            const char kind = static_cast<char>(white ? c - 'A' + 'a' : c);
            // The order is that of the code points U+265A to U+265F, because the index is added to
            // the last byte of the glyph. A knight has index 4, which gives 0x9E and so U+265E.
            const std::string_view kinds = "kqrbnp";
            const std::size_t k = kinds.find(kind);
            if (k != std::string_view::npos) {
                // The solid glyphs for both sides, White's filled white with a dark outline.
                const char glyph[] = {'\xE2', '\x99', static_cast<char>(0x9A + k), '\0'};
                // The style sheet centres the glyph on x, and y is its baseline, 2 pixels above
                // the square's lower edge. The pawn is followed by U+FE0E, which asks for the text
                // form, as U+265F also has an emoji form that would ignore the fill.
                svg += "<text class=\"" + std::string(white ? "pw" : "pb") + "\" x=\"" +
                       Num(x + file * kSquare + kSquare / 2) + "\" y=\"" +
                       Num(y + rank * kSquare + kSquare - 2) + "\">" + glyph +
                       (kind == 'p' ? "\xEF\xB8\x8E" : "") + "</text>";
            }
            // A letter that is no piece draws nothing but still takes up its square, so the pieces
            // after it keep their places.
            ++file;
        }
    }
    return svg;
}

// Single spaces between the numbers are what the script relies on: it puts a space at both ends
// and looks for " 1 ", which does not match inside 11.
std::string VariationList(const std::vector<int>& variations) {
    std::string list;
    for (int v : variations) {
        if (!list.empty()) list += ' ';
        list += Num(v);
    }
    return list;
}

// Writes one page for one model and its layout. It keeps references to both, so they have to
// outlive it, and all pixel positions go through x() and y(), which keeps edges, nodes, groups and
// stubs aligned.
class MapWriter {
  public:
    // The row positions have to be known before anything is drawn, since y() reads them.
    MapWriter(const AnalysisModel& model, const MapLayout& layout) : m_(model), layout_(layout) {
        placeRows();
    }

    // The json must be the result text of the same model, because the data-json paths and the
    // script refer to its elements by index. The order of the parts matters at the end: the script
    // runs as soon as the browser reaches it and looks up the JSON, the nodes, the table rows and
    // the board box, so all of them have to stand before it.
    std::string page(const std::string& json) const {
        std::string html;
        // Only an estimate that saves reallocations; the page may grow beyond it.
        html.reserve(json.size() * 2 + 65536);
        html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
        html += "<title>KORVA map: " + Escape(MovesText(m_.keyHalfmoveTokens)) + "</title>\n";
        html += style();
        html += "</head>\n<body>\n";
        html += header();
        html += "<div id=\"graph\">\n" + svg() + "</div>\n";
        html += variationTable();
        html += summaryTable();
        html +=
            "<div id=\"board-box\" hidden><div id=\"board-card\"><div id=\"big-board\"></div>"
            "<p id=\"board-caption\"></p><p class=\"hint\">Click anywhere or press Escape to "
            "close.</p></div></div>\n";
        // With this type the browser keeps the content as data and does not run it. The id is the
        // one the script looks up.
        html += "<script type=\"application/json\" id=\"korva-result\">";
        html += EmbeddedJson(json);
        html += "</script>\n";
        html += script();
        html += "</body>\n</html>\n";
        return html;
    }

  private:
    // Entities are not decoded inside a script element, so Escape would change the JSON itself.
    // Instead "</" becomes "<\/", which a JSON parser reads as the same two characters but which
    // does not end the element.
    static std::string EmbeddedJson(const std::string& json) {
        std::string out;
        out.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            out += json[i];
            if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') out += '\\';
        }
        return out;
    }

    // The key line's move of halfmove h.
    std::string keyToken(int h) const {
        const auto k = static_cast<std::size_t>(h);
        // A halfmove past the last token gives an empty text. Callers handle halfmove 0
        // themselves, since no move leads to it.
        return k < m_.keyHalfmoveTokens.size() ? m_.keyHalfmoveTokens[k] : std::string();
    }

    // The centre of a column: 64 for halfmove 0, 188 for halfmove 1, 312 for halfmove 2.
    int x(int halfmove) const { return kLeft + halfmove * kColumn; }
    int y(int row) const { return rowY_[static_cast<std::size_t>(row)]; }

    // Each row is as high as the stubs of its busiest node need.
    void placeRows() {
        // For each row, the largest number of stubs that any single node in it has. Nodes of one
        // row stand in different columns, so their stubs hang side by side and do not add up.
        std::vector<int> stubs(static_cast<std::size_t>(layout_.rows), 0);
        std::map<int, int> perNode;
        for (const MapStub& s : layout_.stubs) {
            // A stub without a drawn node takes no room here, just as stubs() leaves it out.
            if (s.node < 0) continue;
            // The count so far is enough for the maximum, as the node's last stub brings it to the
            // full number.
            const int n = ++perNode[s.node];
            const int row = layout_.nodes[static_cast<std::size_t>(s.node)].row;
            stubs[static_cast<std::size_t>(row)] =
                std::max(stubs[static_cast<std::size_t>(row)], n);
        }
        int at = kSpineY;
        for (int r = 0; r < layout_.rows; ++r) {
            rowY_.push_back(at);
            // With n stubs the lowest one hangs 14 + 16 * (n - 1) pixels below its node, so 28 +
            // 16 * n leaves 30 pixels to the next row. One stub needs 44 and gets the least height
            // of 48; two need 60.
            at += std::max(kRowBase, 28 + kStubStep * stubs[static_cast<std::size_t>(r)]);
        }
        // Here at is where a further row would begin, so the stubs of the last row still fit into
        // the drawing.
        height_ = at;
        // The column and the 60 pixels past the last centre leave room for the stubs and their
        // texts, which run to the right of the node.
        width_ = x(layout_.columns - 1) + kColumn + 60;
    }

    // Returns plain text that the caller has to escape. On the key line it reads like "The key
    // line after 2. Nf3 (halfmove 3): 12 games stood here", followed by the move orders through
    // the node if there are any.
    std::string nodeCaption(const MapNode& node) const {
        const std::size_t h = static_cast<std::size_t>(node.halfmove);
        std::string caption;
        if (node.spineIndex >= 0) {
            caption = node.halfmove == 0 ? "The initial position"
                                         : "The key line after " + MoveNumber(node.halfmove) + " " +
                                               keyToken(node.halfmove);
            // The script searches for digits followed by " games stood" and puts in the number
            // from the JSON, so this wording has to change together with the script's pattern.
            caption += " (halfmove " + Num(node.halfmove) + "): " + Num(m_.positions[h].games) +
                       " games stood here";
        } else {
            caption = "Halfmove " + Num(node.halfmove);
        }
        if (!node.variations.empty()) {
            caption += "; " + Num(static_cast<int64_t>(node.variations.size())) +
                       " move orders pass through, with " + Num(node.games) + " games";
        }
        return caption;
    }

    // SVG paints in document order, so the sequence of the calls decides what covers what: edges
    // lie lowest, the node circles cover their ends, and the stubs come on top.
    std::string svg() const {
        std::string s;
        s += "<svg id=\"map\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width_) +
             "\" height=\"" + Num(height_) + "\" viewBox=\"0 0 " + Num(width_) + " " +
             Num(height_) + "\">\n";
        // The tile is a quarter of the board's box on each side, that is 24 of 96 pixels or two
        // squares by two, repeated four times each way. Its rectangles are measured in pixels, so
        // this fits only while a board is eight squares wide. The light squares fall on the top
        // left corner, as a8 is light.
        s += "<defs><pattern id=\"squares\" patternUnits=\"objectBoundingBox\" width=\"0.25\" "
             "height=\"0.25\"><rect width=\"" +
             Num(2 * kSquare) + "\" height=\"" + Num(2 * kSquare) +
             "\" fill=\"#efe3c8\"/><rect x=\"" + Num(kSquare) + "\" width=\"" + Num(kSquare) +
             "\" height=\"" + Num(kSquare) + "\" fill=\"#b89368\"/><rect y=\"" + Num(kSquare) +
             "\" width=\"" + Num(kSquare) + "\" height=\"" + Num(kSquare) +
             "\" fill=\"#b89368\"/></pattern></defs>\n";
        // Column headings: the halfmove and the key line's move that leads to it.
        for (int h = 0; h < layout_.columns; ++h) {
            const std::string head = h == 0 ? "start" : MoveNumber(h) + " " + Escape(keyToken(h));
            s += "<text class=\"head\" x=\"" + Num(x(h)) + "\" y=\"18\">" + head + "</text>\n";
        }
        s += edges();
        s += groups();
        s += nodes();
        s += stubs();
        s += "</svg>\n";
        return s;
    }

    std::string edges() const {
        // A key-line edge is as wide as the games that stood where it leads, any other as the
        // games accounted to the move orders through it.
        auto weight = [this](const MapEdge& e) {
            // The edge's own count covers only the move orders drawn through it, which for the key
            // line would leave out games that reached the position in another way.
            if (!e.spine) return e.games;
            const auto h =
                static_cast<std::size_t>(layout_.nodes[static_cast<std::size_t>(e.to)].halfmove);
            return h < m_.positions.size() ? m_.positions[h].games : int64_t{0};
        };
        // Starting from 1 keeps the division below defined when no edge has any games.
        int64_t most = 1;
        for (const MapEdge& e : layout_.edges) most = std::max(most, weight(e));
        std::string s = "<g id=\"edges\">\n";
        for (std::size_t i = 0; i < layout_.edges.size(); ++i) {
            const MapEdge& e = layout_.edges[i];
            const MapNode& a = layout_.nodes[static_cast<std::size_t>(e.from)];
            const MapNode& b = layout_.nodes[static_cast<std::size_t>(e.to)];
            const int x1 = x(a.halfmove);
            const int y1 = y(a.row);
            const int x2 = x(b.halfmove);
            const int y2 = y(b.row);
            // Both control points of the curve share this x, each at the height of its own end, so
            // an edge leaves and enters its nodes horizontally. Between nodes of the same row the
            // curve becomes a straight line.
            const int xm = (x1 + x2) / 2;
            // The square root keeps light edges visible next to heavy ones. With 400 games as the
            // most, an edge off the key line with 100 gets 1.5 + 12 * 0.5 = 7.5 pixels; the widest
            // possible key-line edge gets 15.
            const double width =
                (e.spine ? 3.0 : 1.5) +
                12.0 * std::sqrt(static_cast<double>(weight(e)) / static_cast<double>(most));
            // The move belongs to the node the edge leads to, so its halfmove gives the number.
            // The token is escaped here and the text goes into the title as it is.
            const std::string move = MoveNumber(b.halfmove) + " " + Escape(e.token);
            // The script lights up an edge by its class and its data-variations list when the
            // mouse is over a row of the move-order table.
            s += "<path class=\"edge" + std::string(e.spine ? " spine" : "") + "\" data-edge=\"" +
                 Num(static_cast<int64_t>(i)) + "\" data-halfmove=\"" + Num(b.halfmove) +
                 "\" data-variations=\"" + VariationList(e.variations) + "\" data-games=\"" +
                 Num(e.games) + "\" d=\"M" + Num(x1) + " " + Num(y1) + " C" + Num(xm) + " " +
                 Num(y1) + " " + Num(xm) + " " + Num(y2) + " " + Num(x2) + " " + Num(y2) +
                 "\" stroke-width=\"" + Fixed(width) + "\"><title>" + move;
            if (e.spine) s += " (the key line): " + Num(weight(e)) + " games stood after it";
            s += "; " + Num(static_cast<int64_t>(e.variations.size())) +
                 " move orders through it, " + Num(e.games) + " games accounted to them";
            ResultCounts r;
            // The indices point into the model's variations, the same numbering that
            // data-variations and the table rows use.
            for (int v : e.variations) r += m_.variations[static_cast<std::size_t>(v)].results;
            if (!e.variations.empty()) s += "; " + ResultsText(r);
            s += "</title></path>\n";
            // A key-line edge needs no label, as the column heading already shows its move.
            if (!e.spine) {
                // A level edge has its move above it near the end it leads to, clear of the
                // stubs off the node it leaves; a sloped one beside the middle of its rise.
                if (y1 == y2) {
                    s += "<text class=\"move\" x=\"" + Num(x1 + (x2 - x1) * 4 / 5) + "\" y=\"" +
                         Num(y2 - 6) + "\">" + Escape(e.token) + "</text>\n";
                } else {
                    s += "<text class=\"move rise\" x=\"" + Num(xm + 6) + "\" y=\"" +
                         Num((y1 + y2) / 2 + 4) + "\">" + Escape(e.token) + "</text>\n";
                }
            }
        }
        s += "</g>\n";
        return s;
    }

    // Each group is drawn as a short dashed curve that comes in from the upper left and ends at
    // the node where its move orders join.
    std::string groups() const {
        std::string s = "<g id=\"groups\">\n";
        for (const MapGroup& g : layout_.groups) {
            const MapNode& node = layout_.nodes[static_cast<std::size_t>(g.node)];
            const int x2 = x(node.halfmove);
            const int y2 = y(node.row);
            // 93 pixels to the left, which is 31 to the right of the previous column's centre. The
            // curve thus starts in open space and does not seem to come from a particular node.
            const int x1 = x2 - kColumn * 3 / 4;
            // The class is not "edge", so the script's highlighting passes a group by even though
            // it lists its variations.
            s += "<g class=\"group\" data-variations=\"" + VariationList(g.variations) +
                 "\" data-games=\"" + Num(g.games) + "\"><path class=\"group-edge\" d=\"M" +
                 Num(x1) + " " + Num(y2 - 14) + " C" + Num(x2 - 20) + " " + Num(y2 - 14) + " " +
                 Num(x2 - 20) + " " + Num(y2) + " " + Num(x2) + " " + Num(y2) +
                 "\"/><text class=\"group-label\" x=\"" + Num(x1) + "\" y=\"" + Num(y2 - 19) +
                 "\">other move orders (" + Num(g.games) + " games)</text><title>" +
                 Num(static_cast<int64_t>(g.variations.size())) +
                 " smaller move orders that join here, drawn as one: " + Num(g.games) +
                 " games</title></g>\n";
        }
        s += "</g>\n";
        return s;
    }

    std::string nodes() const {
        std::string s = "<g id=\"nodes\">\n";
        for (std::size_t i = 0; i < layout_.nodes.size(); ++i) {
            const MapNode& node = layout_.nodes[i];
            const int cx = x(node.halfmove);
            const int cy = y(node.row);
            const std::string caption = nodeCaption(node);
            // The attributes are what the script needs to open the large board: the FEN, the
            // caption and, for key-line nodes alone, data-spine. The script takes a missing
            // data-spine to mean that the caption needs no number from the JSON.
            s += "<g class=\"node" + std::string(node.spineIndex >= 0 ? " spine-node" : "") +
                 "\" data-node=\"" + Num(static_cast<int64_t>(i)) + "\" data-halfmove=\"" +
                 Num(node.halfmove) + "\"";
            if (node.spineIndex >= 0) s += " data-spine=\"" + Num(node.spineIndex) + "\"";
            // The caption and the FEN are escaped at this point and not before, once for the
            // attribute and once for the title. The tabindex makes the node reachable with the
            // keyboard, and the style sheet marks it when it has the focus.
            s += " data-fen=\"" + Escape(node.fen) + "\" data-caption=\"" + Escape(caption) +
                 "\" tabindex=\"0\"><title>" + Escape(caption) + "\n" + Escape(node.fen) +
                 "\nClick for a large board.</title>";
            if (node.spineIndex >= 0) {
                const std::size_t h = static_cast<std::size_t>(node.spineIndex);
                // The board is centred on its column but always stands in the strip at the top,
                // whatever the node's row, above the count of games.
                s += SmallBoard(node.fen, cx - kBoard / 2, kBoardTop);
                s += "<text class=\"games\" x=\"" + Num(cx) + "\" y=\"" +
                     Num(kBoardTop + kBoard + 16) + "\">" +
                     Value("key.positions." + Num(node.spineIndex) + ".games",
                           m_.positions[h].games) +
                     (m_.positions[h].games == 1 ? " game</text>" : " games</text>");
            }
            s += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" +
                 Num(node.spineIndex >= 0 ? 7 : 5) + "\"/></g>\n";
        }
        s += "</g>\n";
        return s;
    }

    std::string stubs() const {
        std::string s = "<g id=\"stubs\">\n";
        // Numbers the stubs of each node from 0 in the layout's order. placeRows counts the same
        // stubs with the same skip, so the rows are high enough for the positions given out here.
        std::map<int, int> perNode;
        for (const MapStub& stub : layout_.stubs) {
            if (stub.node < 0) continue;
            const int k = perNode[stub.node]++;
            const MapNode& node = layout_.nodes[static_cast<std::size_t>(stub.node)];
            const AnalysisModel::SummaryEntry& line =
                m_.summary[static_cast<std::size_t>(stub.line)];
            const AnalysisModel::Departure& d =
                line.departures[static_cast<std::size_t>(stub.departure)];
            // White moves on odd halfmoves, so the parity of the entry's halfmove tells who left
            // the line.
            const bool white = line.halfmove % 2 == 1;
            const int x1 = x(node.halfmove);
            const int y1 = y(node.row);
            const int x2 = x1 + kStubLength;
            // Stubs of one node hang below each other: 14 pixels down for the first, then 30, then
            // 46.
            const int y2 = y1 + 14 + kStubStep * k;
            const std::string path =
                "summary." + Num(stub.line) + ".departures." + Num(stub.departure);
            // The line runs from the node's centre down to a point 8 pixels to the right and then
            // level to 30 pixels, where the text starts 3 pixels further on. The class sets the
            // colour and whether the line is dashed.
            s += "<g class=\"stub " + std::string(white ? "by-white" : "by-black") +
                 "\" data-line=\"" + Num(stub.line) + "\" data-departure=\"" + Num(stub.departure) +
                 "\"><path d=\"M" + Num(x1) + " " + Num(y1) + " L" + Num(x1 + 8) + " " + Num(y2) +
                 " L" + Num(x2) + " " + Num(y2) + "\"/><text x=\"" + Num(x2 + 3) + "\" y=\"" +
                 Num(y2 + 4) + "\">" + Escape(d.move) + " " + Value(path + ".games", d.games) +
                 "</text><title>" + Escape(line.label) + ": " + line.moveNumber + " " +
                 Escape(d.move) + " left the line here (" + (white ? "White" : "Black") +
                 "'s move): " + Num(d.games) + " games; " + ResultsText(d.results) +
                 "</title></g>\n";
        }
        s += "</g>\n";
        return s;
    }

    // The text above the map, with the counts that put it into context. The lines about a missing
    // game and about variations left out appear only when the model has something to say there.
    std::string header() const {
        std::string h =
            "<header>\n<h1>Move orders into " + Escape(MovesText(m_.keyHalfmoveTokens)) + "</h1>\n";
        h += "<p>Key line from <b>" + Escape(m_.keyFile) +
             "</b>: " + HtmlValue("key.halfmoves", m_.keyHalfmoves) +
             " halfmoves. Perspective: " + m_.perspective + ". Limits: " + m_.settings.limits +
             ".</p>\n";
        h += "<p>" + HtmlValue("totals.games_indexed", m_.gamesIndexed) + " games indexed from ";
        // The index in the path is the file's place in the model, which is also its place in the
        // JSON array "files".
        for (std::size_t i = 0; i < m_.files.size(); ++i) {
            if (i > 0) h += ", ";
            h += "<b>" + Escape(m_.files[i].name) + "</b> (" +
                 HtmlValue("files." + Num(static_cast<int64_t>(i)) + ".games_indexed",
                           m_.files[i].gamesIndexed) +
                 ")";
        }
        h += "; " + HtmlValue("totals.games_matched", m_.gamesMatched) +
             " reach the line by some move order, " +
             HtmlValue("totals.games_at_line_end", m_.gamesAtLineEnd) + " stand at its end.</p>\n";
        if (m_.gamesAtLineEnd == 0) {
            h += "<p class=\"warning\" id=\"no-game\">No game reaches the end of the key line: "
                 "there are no move orders into it to draw.</p>\n";
        }
        if (m_.leftOutVariations > 0) {
            h += "<p>Left out as too small: " +
                 HtmlValue("left_out_variations.variations", m_.leftOutVariations) +
                 " move orders with " +
                 HtmlValue("left_out_variations.games", m_.leftOutVariationGames) + " games.</p>\n";
        }
        // Each swatch is an empty span that the style sheet turns into a coloured bar, so the
        // class names here and there have to match.
        h +=
            "<p class=\"legend\"><span class=\"key-swatch\"></span> the key line, a small board at "
            "each of its positions with the games that stood there &nbsp; <span "
            "class=\"path-swatch\"></span> a move order into the line, as wide as its games "
            "&nbsp; <span class=\"white-swatch\"></span> White left the line (solid) &nbsp; "
            "<span class=\"black-swatch\"></span> Black left the line (dashed). Hover for "
            "moves, counts and results; click a position for its board.</p>\n";
        h += "</header>\n";
        return h;
    }

    // Goes through the model's variations and not the layout's drawn ones, so those gathered into
    // a group on the map still have a row of their own.
    std::string variationTable() const {
        std::string t = "<h2>Move orders</h2>\n";
        if (m_.variations.empty()) return t + "<p>None.</p>\n";
        t += "<table id=\"variations\"><thead><tr><th>#</th><th>moves</th><th>games</th><th>"
             "exact</th><th>joins at</th><th>results</th></tr></thead><tbody>\n";
        for (std::size_t i = 0; i < m_.variations.size(); ++i) {
            const AnalysisModel::Variation& v = m_.variations[i];
            const std::string path = "variations." + Num(static_cast<int64_t>(i));
            // The attribute holds the index from 0, which is what the edges list, while the first
            // cell shows the number from 1: the row with data-variation 0 reads 1.
            t += "<tr data-variation=\"" + Num(static_cast<int64_t>(i)) + "\"" +
                 (v.keyEntry ? " class=\"key-entry\"" : "") + "><td>" +
                 Num(static_cast<int64_t>(i) + 1) + "</td><td class=\"moves\">" +
                 Escape(MovesText(v.halfmoveTokens)) + (v.keyEntry ? " (the key line)" : "") +
                 "</td><td>" + HtmlValue(path + ".total", v.total) + "</td><td>" +
                 HtmlValue(path + ".exact", v.exact) + "</td><td>" +
                 HtmlValue(path + ".joins_at", v.joinsAt) + "</td><td>" +
                 ResultsCell(path + ".results", v.results) + "</td></tr>\n";
        }
        t += "</tbody></table>\n";
        return t;
    }

    std::string summaryTable() const {
        std::string t = "<h2>Departures from the line</h2>\n";
        if (m_.summary.empty()) return t + "<p>None.</p>\n";
        // A line counts as drawn until one of its stubs turns out to have no node. Such stubs are
        // missing on the map, so the table is where their departures can be read, with a note that
        // the position is not drawn.
        std::vector<bool> drawn(m_.summary.size(), true);
        for (const MapStub& s : layout_.stubs) {
            if (s.node < 0) drawn[static_cast<std::size_t>(s.line)] = false;
        }
        t += "<table id=\"summary\"><thead><tr><th>label</th><th>move</th><th>departures</th></tr>"
             "</thead><tbody>\n";
        for (std::size_t i = 0; i < m_.summary.size(); ++i) {
            const AnalysisModel::SummaryEntry& line = m_.summary[i];
            t += "<tr data-line=\"" + Num(static_cast<int64_t>(i)) + "\"><td>" +
                 Escape(line.label) + (line.onKeyLine ? " *" : "") + "</td><td>" + line.moveNumber +
                 (drawn[i] ? "" : " (position not drawn)") + "</td><td>";
            for (std::size_t j = 0; j < line.departures.size(); ++j) {
                const AnalysisModel::Departure& d = line.departures[j];
                const std::string path = "summary." + Num(static_cast<int64_t>(i)) +
                                         ".departures." + Num(static_cast<int64_t>(j));
                if (j > 0) t += "<br>";
                t += Escape(d.move) + " " + HtmlValue(path + ".games", d.games) + ": " +
                     ResultsCell(path + ".results", d.results);
            }
            t += "</td></tr>\n";
        }
        t += "</tbody></table>\n";
        return t;
    }

    // The leading std::string lets the colour constants be joined with +, which two plain literals
    // would not allow. Several rules belong to the script: .lit is the class it toggles, and
    // #board-box[hidden] is needed because the display:flex before it would otherwise override the
    // hidden attribute and leave the box open from the start.
    static std::string style() {
        return std::string("<style>\n") +
               "body{font:15px/1.4 'DejaVu Sans',Verdana,sans-serif;margin:16px 20px;color:#1a1a1a;"
               "background:#fff}\n"
               "h1{font-size:22px;margin:0 0 6px}h2{font-size:18px;margin:18px 0 6px}"
               "header p{margin:3px 0}\n"
               ".warning{color:#7a0000;font-weight:bold}\n"
               "#graph{overflow-x:auto;border:1px solid #ccc;margin-top:10px}\n"
               "svg text{font-family:'DejaVu Sans',Verdana,sans-serif}\n"
               ".head{font-size:14px;font-weight:bold;text-anchor:middle}\n"
               ".games{font-size:13px;text-anchor:middle}\n"
               ".move{font-size:13px;text-anchor:middle;paint-order:stroke;stroke:#fff;"
               "stroke-width:3px}.move.rise{text-anchor:start}\n"
               ".pw,.pb{font-size:11px;text-anchor:middle}.pw{fill:#fff;stroke:#000;"
               "stroke-width:.6px;paint-order:stroke}.pb{fill:#000}\n"
               ".board{stroke:#555;stroke-width:1}\n"
               ".edge{fill:none;stroke:#9aa3ad;stroke-opacity:.85}.edge.spine{stroke:#222}\n"
               ".edge.lit{stroke:#1b9e77;stroke-opacity:1}.edge:hover{stroke:#1b9e77}\n"
               ".node{cursor:pointer}.node circle{fill:#fff;stroke:#333;stroke-width:2}"
               ".spine-node circle{fill:#222}.node:hover circle,.node:focus circle{stroke:#1b9e77;"
               "stroke-width:3}\n"
               ".stub path{fill:none;stroke-width:2.5}.stub text{font-size:13px}\n"
               ".by-white path{stroke:" +
               kWhiteColour + "}.by-white text{fill:" + kWhiteColour +
               "}\n"
               ".by-black path{stroke:" +
               kBlackColour + ";stroke-dasharray:5 3}.by-black text{fill:" + kBlackColour +
               ";font-style:italic}\n"
               ".group-edge{fill:none;stroke:#666;stroke-width:3;stroke-dasharray:2 3}"
               ".group-label{font-size:12px;fill:#444}\n"
               ".legend span{display:inline-block;width:26px;height:0;vertical-align:middle;"
               "border-top:4px solid}\n"
               ".key-swatch{border-color:#222!important}.path-swatch{border-color:#9aa3ad!"
               "important}"
               ".white-swatch{border-color:" +
               kWhiteColour +
               "!important}"
               ".black-swatch{border-color:" +
               kBlackColour +
               "!important;border-top-style:dashed!important}\n"
               "table{border-collapse:collapse;font-size:14px}td,th{border-bottom:1px solid #ddd;"
               "padding:3px 8px;text-align:left;vertical-align:top}\n"
               "tr[data-variation]:hover{background:#e8f5f0}.key-entry{font-weight:bold}\n"
               ".bar{display:inline-flex;width:90px;height:10px;border:1px solid #555;"
               "vertical-align:middle}.bar i{display:block;height:100%}"
               ".bar .w{background:#fff}.bar .d{background:#999}.bar .b{background:#222}"
               ".bar .u{background:repeating-linear-gradient(45deg,#fff 0 2px,#bbb 2px 4px)}\n"
               "#board-box{position:fixed;inset:0;background:rgba(0,0,0,.45);display:flex;"
               "align-items:center;justify-content:center}#board-box[hidden]{display:none}\n"
               "#board-card{background:#fff;padding:16px 20px;border-radius:6px;max-width:560px}\n"
               "#board-caption{font-size:15px;margin:8px 0 0;word-break:break-all}"
               ".hint{font-size:13px;color:#555;margin:4px 0 0}\n"
               "</style>\n";
    }

    static std::string script() {
        return "<script>\n"
               "(function(){\n"
               "var data=JSON.parse(document.getElementById('korva-result').textContent);\n"
               "var "
               "box=document.getElementById('board-box'),big=document.getElementById('big-board'),"
               "cap=document.getElementById('board-caption');\n"
               "var "
               "G={k:'\\u265A',q:'\\u265B',r:'\\u265C',b:'\\u265D',n:'\\u265E',p:'\\u265F\\uFE0E'};"
               "\n"
               "function board(fen){var S=56,s='<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "width=\"'+"
               "(8*S+24)+'\" height=\"'+(8*S+24)+'\" id=\"large-board\">';\n"
               "var rows=fen.split(' ')[0].split('/');\n"
               "for(var r=0;r<8;r++){for(var f=0;f<8;f++){s+='<rect x=\"'+(24+f*S)+'\" y=\"'+(r*S)+"
               "'\" width=\"'+S+'\" height=\"'+S+'\" "
               "fill=\"'+((r+f)%2?'#b89368':'#efe3c8')+'\"/>';}\n"
               "s+='<text x=\"10\" y=\"'+(r*S+S/2+5)+'\" font-size=\"14\">'+(8-r)+'</text>';\n"
               "var f2=0,row=rows[r]||'';for(var i=0;i<row.length;i++){var c=row[i];"
               "if(c>='1'&&c<='8'){f2+=+c;continue;}var w=c===c.toUpperCase();"
               "s+='<text x=\"'+(24+f2*S+S/2)+'\" y=\"'+(r*S+S-10)+'\" font-size=\"44\" "
               "text-anchor=\"middle\" fill=\"'+(w?'#fff':'#000')+'\" stroke=\"#000\" "
               "stroke-width=\"'+(w?1.2:0)+'\" "
               "paint-order=\"stroke\">'+G[c.toLowerCase()]+'</text>';f2++;}}\n"
               "for(var f3=0;f3<8;f3++){s+='<text x=\"'+(24+f3*S+S/2)+'\" y=\"'+(8*S+18)+'\" "
               "font-size=\"14\" text-anchor=\"middle\">'+'abcdefgh'[f3]+'</text>';}\n"
               "return s+'</svg>';}\n"
               "document.querySelectorAll('.node').forEach(function(n){n.addEventListener('click',"
               "function(){var fen=n.getAttribute('data-fen'),t=n.getAttribute('data-caption');"
               "var h=n.getAttribute('data-spine');if(h!==null){t=t.replace(/\\d+ games stood/,"
               "data.key.positions[+h].games+' games stood');}\n"
               "big.innerHTML=board(fen);cap.textContent=t+' \\u2014 "
               "'+fen;box.hidden=false;});});\n"
               "box.addEventListener('click',function(){box.hidden=true;});\n"
               "document.addEventListener('keydown',function(e){if(e.key==='Escape')box.hidden="
               "true;});\n"
               "function light(v,on){document.querySelectorAll('.edge').forEach(function(e){"
               "if((' '+e.getAttribute('data-variations')+' ').indexOf(' '+v+' ')>=0)"
               "e.classList.toggle('lit',on);});}\n"
               "document.querySelectorAll('tr[data-variation]').forEach(function(tr){"
               "var v=tr.getAttribute('data-variation');"
               "tr.addEventListener('mouseenter',function(){light(v,true);});"
               "tr.addEventListener('mouseleave',function(){light(v,false);});});\n"
               "})();\n"
               "</script>\n";
    }

    const AnalysisModel& m_;
    const MapLayout& layout_;
    // The y of each row's centre line, indexed by row, with row 0 at kSpineY. placeRows fills it
    // once and sets the size of the drawing with it.
    std::vector<int> rowY_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

// The layout is a local that lives until the page is finished, which is long enough for the
// reference the writer keeps. It is computed with the default limit on drawn paths.
std::string ResultMapPage(const AnalysisModel& model, const std::string& json) {
    const MapLayout layout = LayOutMap(model);
    return MapWriter(model, layout).page(json);
}

}  // namespace korva
