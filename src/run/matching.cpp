#include "run/matching.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "chess/position.h"
#include "console/notices.h"
#include "gametext/halfmove_player.h"
#include "run/matching_inconsistency.h"
#include "run/packed_image.h"

namespace korva {

namespace {

constexpr int32_t kNone = -1;
constexpr std::size_t kFlatKeyBudget = std::size_t{16} << 20;
// Room for the targets of one halfmove before the list first grows.
constexpr std::size_t kReservedTargets = 1000;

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

// Games a chunk of the pool's work holds.
constexpr int64_t kChunk = 4096;

// Adds the snapshot to the targets unless an equal board is among them already.
void AddIfNew(std::vector<PositionSnapshot>& targets, TargetIndex& index,
              const PositionSnapshot& snapshot) {
    // Equal images have equal keys, so only the targets with this key can be equal.
    for (int32_t t = index.first(snapshot.key); t != kNone; t = index.next(t)) {
        if (CompareBoardImages(snapshot.image, targets[static_cast<std::size_t>(t)].image) == 0) {
            return;
        }
    }
    targets.push_back(snapshot);
    index.add(snapshot.key, static_cast<int32_t>(targets.size() - 1));
}

// Replays a text from the initial position up to halfmove a, calling afterHalfmove(i) after
// each halfmove i made. Gives whether halfmove a was reached.
template <typename AfterHalfmove>
bool PlayTo(int32_t a, std::string_view text, Position& position, AfterHalfmove afterHalfmove) {
    position.reset();
    HalfmovePlayer player(text, position);
    while (player.halfmoves() != a) {
        const HalfmovePlayer::Step step = player.next();
        if (step == HalfmovePlayer::Step::End) break;
        if (step == HalfmovePlayer::Step::BadMove) throw MatchingInconsistency("Logic 7021");
        afterHalfmove(player.halfmoves());
    }
    return player.halfmoves() == a;
}

// The targets of halfmove a from the games that isMatched takes, in their order: the list
// grows as far as the positions require; no target is ever dropped. boardAfter(i, image)
// gives game i's board after halfmove a.
template <typename IsMatched, typename BoardAfter>
void CollectInto(std::vector<PositionSnapshot>& targets, TargetIndex& index, int32_t a,
                 const IndexedGames& games, IsMatched isMatched, BoardAfter boardAfter) {
    targets.clear();
    index.clear();
    PositionSnapshot snapshot;
    for (int64_t i = 1; i <= games.count(); ++i) {
        if (!isMatched(i)) continue;
        if (!boardAfter(i, snapshot.image)) throw MatchingInconsistency("Logic 7732");
        // Equal images have equal keys, so only the targets with this key can be equal.
        snapshot.key = games.game(i).keyAt(a);
        bool known = false;
        for (int32_t t = index.first(snapshot.key); t != kNone; t = index.next(t)) {
            if (CompareBoardImages(snapshot.image, targets[static_cast<std::size_t>(t)].image) ==
                0) {
                known = true;
                break;
            }
        }
        if (known) continue;
        targets.push_back(snapshot);
        index.add(snapshot.key, static_cast<int32_t>(targets.size() - 1));
    }
}

}  // namespace

// The matching state: the games, the current targets and their index, the match depths and
// the packed boards kept of the matched games.
struct HalfmoveMatching::State {
    const IndexedGames& games;
    Position& position;
    std::size_t imageBudget;
    // The threads that do the games' work: the pool's, each with a position of its own
    // (thread 0, the caller, uses the run's).
    std::unique_ptr<WorkerPool> ownPool;
    WorkerPool* pool;
    std::vector<std::unique_ptr<Position>> positions;
    // A thread's index of one chunk's boards, made when the thread first needs it.
    std::vector<std::unique_ptr<TargetIndex>> chunkIndexes;
    std::vector<PositionSnapshot> targets;
    TargetIndex index;
    GameSet set;
    std::vector<int32_t> depths;
    // The packed board images after halfmoves 1, 2, ... of a matched game, kPackedImageSize
    // bytes each: kept by the replay that confirmed the match, so that collecting the
    // targets of the earlier halfmoves needs no further replay of the game. Kept by the
    // halfmove the games matched at: packedGames[h] are the games (rising) whose images
    // packedImages[h] holds, h - 1 images each.
    std::vector<std::vector<int64_t>> packedGames;
    std::vector<std::vector<uint8_t>> packedImages;
    std::size_t kept = 0;  // bytes of packed boards kept in all
    // kept as the merge last left it, for the workers: a worker packs the boards of a game it
    // confirms only while this leaves room, and the merge decides in the games' order.
    std::atomic<std::size_t> keptSoFar{0};
    // The games' halfmoves and keys side by side, halfmove by halfmove (flatKeys[h * count +
    // j - 1]), so that the pass over all games at one halfmove reads memory in order. The
    // keys are copied only while they take at most kFlatKeyBudget bytes.
    std::vector<int32_t> reach;
    std::vector<uint16_t> flatKeys;

    State(const KeyLine& key, const IndexedGames& indexed, Position& at, std::size_t budget,
          WorkerPool* workers)
        : games(indexed),
          position(at),
          imageBudget(budget),
          ownPool(workers == nullptr ? std::make_unique<WorkerPool>(0) : nullptr),
          pool(workers == nullptr ? ownPool.get() : workers),
          set(CreateGameSet(1, static_cast<int32_t>(indexed.count()))),
          depths(static_cast<std::size_t>(indexed.count()), 0),
          packedGames(static_cast<std::size_t>(key.halfmoves) + 1),
          packedImages(static_cast<std::size_t>(key.halfmoves) + 1) {
        positions.resize(pool->threads());
        chunkIndexes.resize(pool->threads());
        targets.reserve(kReservedTargets);
        targets.push_back(key.finalPosition);
        indexTargets();
        prepare(key.halfmoves);
    }

    void prepare(int32_t keyHalfmoves) {
        const std::size_t n = static_cast<std::size_t>(games.count());
        const std::size_t depth = static_cast<std::size_t>(keyHalfmoves) + 1;
        reach.resize(n);
        const bool flat = depth * n * sizeof(uint16_t) <= kFlatKeyBudget;
        if (flat) flatKeys.assign(depth * n, 0);
        // Each game's own elements, chunk by chunk on the pool.
        const auto chunk = static_cast<std::size_t>(kChunk);
        pool->run((n + chunk - 1) / chunk,
                  [&](std::size_t c, unsigned) {
                      for (std::size_t j = c * chunk; j < std::min(n, (c + 1) * chunk); ++j) {
                          const GameView game = games.game(static_cast<int64_t>(j) + 1);
                          reach[j] = game.halfmoves;
                          if (!flat) continue;
                          for (int32_t h = 1; h <= game.halfmoves; ++h) {
                              flatKeys[static_cast<std::size_t>(h) * n + j] = game.keyAt(h);
                          }
                      }
                  },
                  [](std::size_t) {});
    }

    // The packed images kept of game j: the first of them, and how many (0 for none).
    const uint8_t* storedImages(int64_t j, int32_t& count) const {
        count = 0;
        const int32_t h = depths[static_cast<std::size_t>(j - 1)];
        if (h <= 1) return nullptr;
        const std::vector<int64_t>& withImages = packedGames[static_cast<std::size_t>(h)];
        const auto found = std::lower_bound(withImages.begin(), withImages.end(), j);
        if (found == withImages.end() || *found != j) return nullptr;
        count = h - 1;
        const auto at = static_cast<std::size_t>(found - withImages.begin());
        return &packedImages[static_cast<std::size_t>(h)]
                            [at * static_cast<std::size_t>(count) * kPackedImageSize];
    }

    // The board (marks cleared) of matched game j after halfmove a: the packed image kept by
    // the replay that confirmed its match, else a replay. False when the game does not reach a.
    bool boardAfter(int64_t j, int32_t a, BoardImage& image, Position& at) const {
        int32_t stored = 0;
        const uint8_t* images = storedImages(j, stored);
        if (a <= stored) {
            UnpackBoardImage(images + static_cast<std::size_t>(a - 1) * kPackedImageSize, image);
            return true;
        }
        uint16_t key = 0;
        return ReplayToHalfmove(ReplayWants::Image, a, games.game(j).moveText, at, key, image);
    }

    // Thread t's position (the run's for the caller), made when the thread first needs it.
    Position& positionOf(unsigned thread) {
        if (thread == 0) return position;
        std::unique_ptr<Position>& own = positions[thread];
        if (!own) own = std::make_unique<Position>();
        return *own;
    }

    // Every game not yet matched is tried at halfmove h, chunk by chunk on the pool; the
    // matches are taken in the games' order.
    std::vector<int64_t> matchHalfmove(int32_t h) {
        std::vector<int64_t> matched;
        const int64_t n = games.count();
        const std::size_t chunks = static_cast<std::size_t>((n + kChunk - 1) / kChunk);
        const std::size_t size = static_cast<std::size_t>(h - 1) * kPackedImageSize;
        std::vector<std::vector<Confirmed>> found(chunks);
        pool->run(
            chunks,
            [&](std::size_t c, unsigned thread) {
                Position& at = positionOf(thread);
                const int64_t first = static_cast<int64_t>(c) * kChunk + 1;
                const int64_t last = std::min(n, first + kChunk - 1);
                for (int64_t j = first; j <= last; ++j) {
                    if (InGameSet(set, static_cast<int32_t>(j)) ||
                        reach[static_cast<std::size_t>(j - 1)] < h)
                        continue;
                    const uint16_t key =
                        flatKeys.empty()
                            ? games.game(j).keyAt(h)
                            : flatKeys[static_cast<std::size_t>(h) * static_cast<std::size_t>(n) +
                                       static_cast<std::size_t>(j - 1)];
                    if (!index.has(key)) continue;
                    // The merge can keep this game's boards only while the boards kept so far
                    // leave room; it never has more room than the workers see.
                    const bool pack =
                        keptSoFar.load(std::memory_order_relaxed) + size <= imageBudget;
                    Confirmed confirmed;
                    if (confirms(h, j, at, pack, confirmed)) {
                        found[c].push_back(std::move(confirmed));
                    }
                }
            },
            [&](std::size_t c) {
                for (Confirmed& confirmed : found[c]) take(h, confirmed, size, matched);
                std::vector<Confirmed>().swap(found[c]);
                keptSoFar.store(kept, std::memory_order_relaxed);
            });
        return matched;
    }

    void indexTargets() {
        index.clear();
        for (std::size_t i = 0; i < targets.size(); ++i) {
            index.add(targets[i].key, static_cast<int32_t>(i));
        }
    }

    // A game found at the targets of halfmove h, with the packed boards of its earlier
    // halfmoves when they were packed.
    struct Confirmed {
        int64_t game = 0;
        bool packable = false;
        std::vector<uint8_t> images;
    };

    // Whether game j's board after halfmove h is one of the targets, on the thread's position;
    // with pack, the boards of its earlier halfmoves go packed into confirmed.
    bool confirms(int32_t h, int64_t j, Position& at, bool pack, Confirmed& confirmed) const {
        const GameView game = games.game(j);
        if (game.halfmoves < h) return false;
        // The key comparison rejects almost every game; only on equal keys is the game
        // replayed (once, however many targets share the key) and its board compared.
        int32_t t = index.first(game.keyAt(h));
        if (t == kNone) return false;
        bool packable = pack;
        std::vector<uint8_t>& scratch = confirmed.images;
        BoardImage image;
        bool reached = PlayTo(h, game.moveText, at, [&](int32_t i) {
            if (!packable || i >= h) return;
            at.copyImage(image, true);
            std::size_t into = scratch.size();
            scratch.resize(into + kPackedImageSize);
            packable = PackBoardImage(image, &scratch[into]);
        });
        if (!reached) throw MatchingInconsistency("Logic 2054");
        at.copyImage(image, true);
        for (; t != kNone; t = index.next(t)) {
            if (CompareBoardImages(targets[static_cast<std::size_t>(t)].image, image) == 0) {
                confirmed.game = j;
                confirmed.packable = packable;
                if (!packable) std::vector<uint8_t>().swap(scratch);
                return true;
            }
        }
        return false;
    }

    // Takes a confirmed game in order: its match depth and, while the budget has room, the
    // boards of its earlier halfmoves (every one is a target candidate later on).
    void take(int32_t h, Confirmed& confirmed, std::size_t size, std::vector<int64_t>& matched) {
        const int64_t j = confirmed.game;
        depths[static_cast<std::size_t>(j - 1)] = h;
        AddToGameSet(set, static_cast<int32_t>(j));
        matched.push_back(j);
        if (kept + size > imageBudget || size == 0) return;
        if (!confirmed.packable) return;
        packedGames[static_cast<std::size_t>(h)].push_back(j);
        std::vector<uint8_t>& images = packedImages[static_cast<std::size_t>(h)];
        images.insert(images.end(), confirmed.images.begin(), confirmed.images.end());
        kept += size;
    }

    // The targets of halfmove a: each chunk's distinct boards in the order of its games, on
    // the pool, then the distinct ones of all in the games' order.
    void collect(int32_t a) {
        const int64_t n = games.count();
        const std::size_t chunks = static_cast<std::size_t>((n + kChunk - 1) / kChunk);
        std::vector<std::vector<PositionSnapshot>> boards(chunks);
        targets.clear();
        index.clear();
        pool->run(
            chunks,
            [&](std::size_t c, unsigned thread) {
                Position& at = positionOf(thread);
                std::unique_ptr<TargetIndex>& own = chunkIndexes[thread];
                if (!own) own = std::make_unique<TargetIndex>();
                TargetIndex& local = *own;
                local.clear();
                std::vector<PositionSnapshot>& distinct = boards[c];
                const int64_t first = static_cast<int64_t>(c) * kChunk + 1;
                const int64_t last = std::min(n, first + kChunk - 1);
                PositionSnapshot snapshot;
                for (int64_t i = first; i <= last; ++i) {
                    if (!InGameSet(set, static_cast<int32_t>(i))) continue;
                    if (!boardAfter(i, a, snapshot.image, at)) {
                        throw MatchingInconsistency("Logic 7732");
                    }
                    snapshot.key = games.game(i).keyAt(a);
                    AddIfNew(distinct, local, snapshot);
                }
            },
            [&](std::size_t c) {
                for (const PositionSnapshot& snapshot : boards[c]) {
                    AddIfNew(targets, index, snapshot);
                }
                std::vector<PositionSnapshot>().swap(boards[c]);
            });
    }
};

HalfmoveMatching::HalfmoveMatching(const KeyLine& key, const IndexedGames& games,
                                   Position& position, std::size_t imageBudget, WorkerPool* pool)
    : state_(std::make_unique<State>(key, games, position, imageBudget, pool)) {}

HalfmoveMatching::~HalfmoveMatching() = default;

std::vector<int64_t> HalfmoveMatching::matchAt(int32_t h) {
    return state_->matchHalfmove(h);
}

void HalfmoveMatching::collectTargets(int32_t a) {
    state_->collect(a);
}

const std::vector<PositionSnapshot>& HalfmoveMatching::targets() const {
    return state_->targets;
}

Matches HalfmoveMatching::matches() const {
    return Matches{state_->depths};
}

int16_t CompareBoardImages(const BoardImage& a, const BoardImage& b) {
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (a[i] != b[i]) {
            int16_t at = static_cast<int16_t>(i + 1);
            return a[i] < b[i] ? static_cast<int16_t>(-at) : at;
        }
    }
    return 0;
}

bool ReplayToHalfmove(ReplayWants what, int32_t a, std::string_view text, Position& position,
                      uint16_t& key, BoardImage& image) {
    bool reached = PlayTo(a, text, position, [](int32_t) {});
    if (what != ReplayWants::Image) key = position.positionKey();
    if (what != ReplayWants::Key) position.copyImage(image, true);
    return reached;
}

bool SameBoardAt(int32_t h, const BoardImage& target, std::string_view text, Position& position) {
    uint16_t key = 0;
    BoardImage image;
    if (!ReplayToHalfmove(ReplayWants::Image, h, text, position, key, image)) {
        throw MatchingInconsistency("Logic 2054");
    }
    return CompareBoardImages(target, image) == 0;
}

std::vector<PositionSnapshot> CollectTargets(int32_t a, const IndexedGames& games,
                                             const Matches& matches, Position& position) {
    std::vector<PositionSnapshot> targets;
    TargetIndex index;
    CollectInto(
        targets, index, a, games, [&](int64_t i) { return matches.matched(i); },
        [&](int64_t i, BoardImage& image) {
            uint16_t key = 0;
            return ReplayToHalfmove(ReplayWants::Image, a, games.game(i).moveText, position, key,
                                    image);
        });
    return targets;
}

Matches MatchHalfmoves(const KeyLine& key, const IndexedGames& games, Position& position,
                       NoticeSink& progress, std::size_t imageBudget, WorkerPool* pool) {
    HalfmoveMatching matching(key, games, position, imageBudget, pool);
    for (int32_t h = key.halfmoves; h >= 1; --h) {
        progress.show({false, {" Working on Halfmove " + std::to_string(h)}, false, true});
        matching.matchAt(h);
        if (h == 1) break;
        matching.collectTargets(h - 1);
    }
    return matching.matches();
}

}  // namespace korva
