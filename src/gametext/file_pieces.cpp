#include "gametext/file_pieces.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace korva {

namespace {

// Reads the bytes from offset + have on into buffer from have on, until it holds want bytes
// or the file has ended (atEnd); have tells how many it holds. False when a read failed, with
// its result code in error.
bool ReadOn(InputFile& file, int64_t offset, std::size_t want, std::string& buffer,
            std::size_t& have, bool& atEnd, int& error) {
    if (buffer.size() < want) buffer.resize(want);
    while (have < want) {
        const long got =
            file.readAt(offset + static_cast<int64_t>(have), buffer.data() + have, want - have);
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0) {
            atEnd = true;
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    return true;
}

// The first cut c with from <= c < to (to at most the bytes' size), or npos.
std::size_t FirstCut(std::string_view bytes, std::size_t from, std::size_t to) {
    // The line feed before a cut at c stands at c - 1.
    std::size_t at = from > 0 ? from - 1 : 0;
    while (at + 1 < to) {
        const void* lf = std::memchr(bytes.data() + at, '\n', to - 1 - at);
        if (lf == nullptr) break;
        const auto c = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
        if (IsPieceCut(bytes.data(), bytes.size(), c)) return c;
        at = c;
    }
    return std::string::npos;
}

}  // namespace

bool IsPieceCut(const char* bytes, std::size_t size, std::size_t at) {
    if (at == 0 || at >= size || bytes[at - 1] != '\n') return false;
    const char next = bytes[at];
    if (next != '\n' && next != '\r' && next != '[') return false;
    std::size_t end = at - 1;
    if (end > 0 && bytes[end - 1] == '\r') --end;
    // Only the line's last characters are looked at (its trailing blanks, the token and the
    // character before it), within kCutLookBack before the cut, so that the test reads the
    // same bytes wherever the bytes held begin.
    const std::size_t floor = at > kCutLookBack ? at - kCutLookBack : 0;
    while (end > floor && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) --end;
    // The result tokens a game's last line most often ends with; a line that ends with
    // another one is just not taken for a cut.
    for (const std::string_view token : {"1-0", "0-1", "1/2-1/2", "*"}) {
        if (end - floor < token.size() + 1) continue;
        const std::size_t start = end - token.size();
        if (std::string_view(bytes + start, token.size()) != token) continue;
        const char before = bytes[start - 1];
        return before == ' ' || before == '\t' || before == '\n' || before == '\r';
    }
    return false;
}

PieceBytes ReadPiece(InputFile& file, const FilePieces& pieces, std::size_t k,
                     std::string& buffer) {
    PieceBytes piece;
    const auto p = static_cast<int64_t>(pieces.pieceBytes);
    const int64_t nominal = static_cast<int64_t>(k) * p;
    const int64_t next = nominal + p;
    const bool last = k + 1 >= pieces.count();
    // The bytes looked at begin far enough before the nominal start for the cut test there.
    const int64_t base = nominal > static_cast<int64_t>(kCutLookBack)
                             ? nominal - static_cast<int64_t>(kCutLookBack)
                             : 0;
    const std::size_t step = std::max<std::size_t>(pieces.pieceBytes, 64 * 1024);
    std::size_t have = 0;
    bool atEnd = false;
    // The end's cut is most often within a game's length after the next piece's start.
    if (!ReadOn(file, base, static_cast<std::size_t>(next - base) + 16 * 1024, buffer, have, atEnd,
                piece.errorCode)) {
        return piece;
    }
    const auto held = [&] { return std::string_view(buffer.data(), have); };
    const auto offsetOf = [&](int64_t at) {
        return std::min(static_cast<std::size_t>(at - base), have);
    };
    // Where the piece begins: the first cut in its own nominal part.
    std::size_t start = 0;
    if (k > 0) {
        start = FirstCut(held(), offsetOf(nominal), offsetOf(next));
        if (start == std::string::npos) {
            piece.offset = next;
            return piece;  // no cut here: the piece before reaches over this one
        }
    }
    // Where it ends: the end of the file, or the first cut from the next piece's start on.
    std::size_t end = std::string::npos;
    std::size_t from = offsetOf(next);
    for (;;) {
        if (!last) {
            end = FirstCut(held(), from, have);
            if (end != std::string::npos) break;
            from = std::max(from, have);
        }
        if (atEnd) break;
        if (have > offsetOf(next) + kPieceReach) {
            // A stretch without a cut (a line of a gigabyte, say): the piece is read the
            // ordinary way, whatever its size.
            piece.uncut = true;
            return piece;
        }
        if (!ReadOn(file, base, have + step, buffer, have, atEnd, piece.errorCode)) return piece;
    }
    piece.reachesEnd = end == std::string::npos;
    if (piece.reachesEnd) end = have;
    piece.offset = base + static_cast<int64_t>(start);
    piece.bytes = held().substr(start, end - start);
    return piece;
}

}  // namespace korva
