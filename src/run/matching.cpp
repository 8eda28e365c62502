#include "run/matching.h"

#include <algorithm>
#include <string>
#include <vector>

#include "chess/position.h"
#include "console/notices.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"
#include "run/matching_inconsistency.h"

namespace korva {

namespace {

constexpr int32_t kNone = -1;
constexpr std::size_t kFlatKeyBudget = std::size_t{16} << 20;

// The targets of one halfmove by their position key, so that a game is compared only with
// the targets that share its key. Each key's chain runs in list order.
class TargetIndex {
  public:
    TargetIndex() : head_(65536, kNone), tail_(65536, kNone) {}

    // Whether any target has the key: a bit per key, small enough to stay in the fastest
    // cache, so that the common case (no target with the game's key) costs one bit test.
    bool has(uint16_t key) const { return (present_[key >> 6] >> (key & 63)) & 1; }

    void add(uint16_t key, int32_t target) {
        const auto at = static_cast<std::size_t>(target);
        if (at >= next_.size()) next_.resize(at + 1, kNone);
        next_[at] = kNone;
        if (head_[key] == kNone) {
            head_[key] = target;
            present_[key >> 6] |= uint64_t{1} << (key & 63);
            used_.push_back(key);
        } else {
            next_[static_cast<std::size_t>(tail_[key])] = target;
        }
        tail_[key] = target;
    }
    int32_t first(uint16_t key) const { return head_[key]; }
    int32_t next(int32_t target) const { return next_[static_cast<std::size_t>(target)]; }

    void clear() {
        for (uint16_t key : used_) {
            head_[key] = tail_[key] = kNone;
            present_[key >> 6] = 0;
        }
        used_.clear();
        next_.clear();
    }

  private:
    std::vector<int32_t> head_;
    std::vector<int32_t> tail_;
    std::vector<int32_t> next_;
    std::vector<uint16_t> used_;
    std::vector<uint64_t> present_ = std::vector<uint64_t>(1024, 0);
};

// Replays a text from the initial position up to halfmove a, calling afterHalfmove(i) after
// each halfmove i made (an en-passant remark makes none). Gives whether halfmove a was
// reached.
template <typename AfterHalfmove>
bool PlayTo(int a, std::string_view text, Position& position, AfterHalfmove afterHalfmove) {
    position.reset();
    int i = 0;
    MoveTokenCursor tokens(text);
    while (i != a && tokens.next()) {
        ++i;
        if (ApplyMoveToken(position, tokens.token()) == kNoMoveError) {
            afterHalfmove(i);
        } else {
            if (!tokens.remarkLike()) throw MatchingInconsistency("Logic 7021");
            --i;  // a remark, not a halfmove
        }
    }
    return i == a;
}

// The board (marks cleared) of a matched game after halfmove a: the packed image kept by the
// replay that confirmed its match, else a replay. False when the game does not reach a.
bool BoardAfter(const GameEntry& game, int a, Position& position, BoardImage& image) {
    if (a <= game.storedImages()) {
        UnpackBoardImage(&game.packedImages[static_cast<std::size_t>(a - 1) * kPackedImageSize],
                         image);
        return true;
    }
    uint16_t key = 0;
    return ReplayToHalfmove(ReplayWants::Image, a, game.moveText, position, key, image);
}

// The matching state of one run of MatchHalfmoves: the table, the set and the index of the
// current targets.
struct Matcher {
    GameTable& table;
    Position& position;
    TargetIndex index;
    std::vector<uint8_t> scratch;  // the packed boards of the game being confirmed
    std::size_t kept = 0;          // bytes of packed boards kept in all
    // The games' halfmoves and keys side by side, halfmove by halfmove (flatKeys[h * count +
    // j - 1]), so that the pass over all games at one halfmove reads memory in order. The
    // keys are copied only while they take at most kFlatKeyBudget bytes.
    std::vector<int16_t> reach;
    std::vector<uint16_t> flatKeys;

    void prepare() {
        const std::size_t n = static_cast<std::size_t>(table.count());
        const std::size_t depth = static_cast<std::size_t>(table.keyHalfmoves) + 1;
        reach.resize(n);
        for (std::size_t j = 0; j < n; ++j) reach[j] = table.games[j]->halfmoves;
        if (depth * n * sizeof(uint16_t) > kFlatKeyBudget) return;
        flatKeys.assign(depth * n, 0);
        for (std::size_t j = 0; j < n; ++j) {
            const std::vector<uint16_t>& keys = table.games[j]->positionKeys;
            for (std::size_t h = 1; h < keys.size(); ++h) flatKeys[h * n + j] = keys[h];
        }
    }

    // Every game not yet matched is tried at halfmove h.
    void matchHalfmove(int h, GameSet& set) {
        const int n = table.count();
        for (int j = 1; j <= n; ++j) {
            if (InGameSet(set, j) || reach[static_cast<std::size_t>(j - 1)] < h) continue;
            const uint16_t key =
                flatKeys.empty()
                    ? table.game(j).keyAt(h)
                    : flatKeys[static_cast<std::size_t>(h) * static_cast<std::size_t>(n) +
                               static_cast<std::size_t>(j - 1)];
            if (index.has(key) && matchAt(h, j)) AddToGameSet(set, j);
        }
    }

    void indexTargets() {
        index.clear();
        for (std::size_t i = 0; i < table.snapshots.size(); ++i) {
            index.add(table.snapshots[i].key, static_cast<int32_t>(i));
        }
    }

    bool matchAt(int h, int j) {
        GameEntry& game = table.game(j);
        if (game.halfmoves < h) return false;
        // The key comparison rejects almost every game; only on equal keys is the game
        // replayed (once, however many targets share the key) and its board compared.
        int32_t t = index.first(game.keyAt(h));
        if (t == kNone) return false;
        const bool keep =
            kept + static_cast<std::size_t>(h - 1) * kPackedImageSize <= table.imageBudget;
        bool packable = keep;
        scratch.clear();
        BoardImage image;
        bool reached = PlayTo(h, game.moveText, position, [&](int i) {
            if (!packable || i >= h) return;
            position.copyImage(image, true);
            std::size_t at = scratch.size();
            scratch.resize(at + kPackedImageSize);
            packable = PackBoardImage(image, &scratch[at]);
        });
        if (!reached) throw MatchingInconsistency("Logic 2054");
        position.copyImage(image, true);
        for (; t != kNone; t = index.next(t)) {
            if (CompareBoardImages(table.snapshots[static_cast<std::size_t>(t)].image, image) ==
                0) {
                game.matchDepth = static_cast<int16_t>(h);
                // Every earlier halfmove's board of this game is a target candidate later on.
                if (packable) {
                    game.packedImages.assign(scratch.begin(), scratch.end());
                    kept += scratch.size();
                }
                return true;
            }
        }
        return false;
    }

    // The list grows as far as the positions require; no target is ever dropped.
    void collect(int a, const GameSet& set) {
        index.clear();
        PositionSnapshot snapshot;
        for (int i = 1; i <= table.count(); ++i) {
            if (!InGameSet(set, i)) continue;
            const GameEntry& game = table.game(i);
            if (!BoardAfter(game, a, position, snapshot.image))
                throw MatchingInconsistency("Logic 7732");
            // Equal images have equal keys, so only the targets with this key can be equal.
            snapshot.key = game.keyAt(a);
            bool known = false;
            for (int32_t t = index.first(snapshot.key); t != kNone; t = index.next(t)) {
                if (CompareBoardImages(snapshot.image,
                                       table.snapshots[static_cast<std::size_t>(t)].image) == 0) {
                    known = true;
                    break;
                }
            }
            if (known) continue;
            table.snapshots.push_back(snapshot);
            index.add(snapshot.key, static_cast<int32_t>(table.snapshots.size() - 1));
        }
    }
};

}  // namespace

int16_t CompareBoardImages(const BoardImage& a, const BoardImage& b) {
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (a[i] != b[i]) {
            int16_t at = static_cast<int16_t>(i + 1);
            return a[i] < b[i] ? static_cast<int16_t>(-at) : at;
        }
    }
    return 0;
}

bool ReplayToHalfmove(ReplayWants what, int a, std::string_view text, Position& position,
                      uint16_t& key, BoardImage& image) {
    bool reached = PlayTo(a, text, position, [](int) {});
    if (what != ReplayWants::Image) key = position.positionKey();
    if (what != ReplayWants::Key) position.copyImage(image, true);
    return reached;
}

bool SameBoardAt(int h, const BoardImage& target, std::string_view text, Position& position) {
    uint16_t key = 0;
    BoardImage image;
    if (!ReplayToHalfmove(ReplayWants::Image, h, text, position, key, image)) {
        throw MatchingInconsistency("Logic 2054");
    }
    return CompareBoardImages(target, image) == 0;
}

bool MatchAt(int h, int j, GameTable& table, Position& position) {
    Matcher matcher{table, position, {}, {}, 0, {}, {}};
    matcher.indexTargets();
    return matcher.matchAt(h, j);
}

void CollectSnapshots(int a, const GameSet& set, GameTable& table, Position& position) {
    table.snapshots.clear();
    Matcher matcher{table, position, {}, {}, 0, {}, {}};
    matcher.collect(a, set);
}

void MatchHalfmoves(GameTable& table, GameSet& set, Position& position, NoticeSink& progress) {
    Matcher matcher{table, position, {}, {}, 0, {}, {}};
    matcher.indexTargets();
    matcher.prepare();
    for (int h = table.keyHalfmoves; h >= 1; --h) {
        progress.show({false, {" Working on Halfmove " + std::to_string(h)}, false, true});
        matcher.matchHalfmove(h, set);
        table.snapshots.clear();
        if (h == 1) break;
        matcher.collect(h - 1, set);
    }
    table.snapshots.clear();
    table.snapshots.shrink_to_fit();
}

}  // namespace korva
