// korva_generate_games: writes N distinct games in the form of a chess server's export, the
// same bytes for the same seed and options on every machine and for any number of threads.
//
//   korva_generate_games [-n GAMES] [--skip K] [--seed S] [--players P] [-j JOBS]
//                        [--only-player NAME] [-o FILE | --print-player I]
//
// Game i (counted from 1) is made from the seed and i alone: its players are drawn from a
// pool of P (default 2000; a few play far more games than the rest), its opening from the
// opening book of the benchmark collections, then random legal moves, with clock comments
// (and in one game in ten evaluation comments) as a server writes them. --skip K writes games
// K + 1 to K + N, so that files written with K = 0, N, 2N ... hold one collection between
// them. --only-player writes only the games of that player (the name as the pool has it), the
// same text as in the whole collection. FILE ending in ".zst" or ".gz" is compressed (zstd,
// gzip); without -o the games go to standard output. --print-player prints the name of player
// I (from 0, the one with the most games) and ends.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chess/position.h"
#include "gametext/move_notation.h"
#include "generator/opening_book.h"
#include "generator/random_moves.h"

namespace korva::generator {

namespace {

struct Options {
    uint64_t games = 1000;
    uint64_t skip = 0;
    uint64_t seed = 1;
    uint32_t players = 2000;
    unsigned jobs = 0;
    std::string output;
    std::string onlyPlayer;
    long printPlayer = -1;
};

// What ends the generator early: the reason, which main writes with the usage line.
struct GeneratorFailure {
    std::string why;
};

[[noreturn]] void Usage(const std::string& why) {
    throw GeneratorFailure{why};
}

uint64_t Number(const char* text, const char* option) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') Usage(std::string("not a number for ") + option);
    return value;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage("missing value for " + std::string(a));
            return argv[++i];
        };
        if (a == "-n") {
            o.games = Number(value(), "-n");
        } else if (a == "--skip") {
            o.skip = Number(value(), "--skip");
        } else if (a == "--seed") {
            o.seed = Number(value(), "--seed");
        } else if (a == "--players") {
            o.players = static_cast<uint32_t>(std::max<uint64_t>(2, Number(value(), "--players")));
        } else if (a == "-j") {
            o.jobs = static_cast<unsigned>(Number(value(), "-j"));
        } else if (a == "-o") {
            o.output = value();
        } else if (a == "--only-player") {
            o.onlyPlayer = value();
        } else if (a == "--print-player") {
            o.printPlayer = static_cast<long>(Number(value(), "--print-player"));
        } else {
            Usage("unknown option " + std::string(a));
        }
    }
    if (o.jobs == 0) o.jobs = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    return o;
}

uint64_t Mix(uint64_t a, uint64_t b) {
    Random random(a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL));
    return random.next();
}

// Player names: a word pair, with a number once the pairs are used up. Distinct for distinct
// numbers.
std::string PlayerName(uint32_t n) {
    static constexpr std::array<const char*, 32> kFirst = {
        "Amber", "Bold",  "Calm",   "Dark",  "Eager", "Fast",   "Grey",   "Happy",
        "Icy",   "Jolly", "Keen",   "Lucky", "Mild",  "Noble",  "Odd",    "Proud",
        "Quiet", "Rapid", "Silent", "Tall",  "Urban", "Vivid",  "Wild",   "Young",
        "Zesty", "Brave", "Clever", "Dusty", "Early", "Frosty", "Golden", "Hidden"};
    static constexpr std::array<const char*, 32> kSecond = {
        "Pawn",    "Knight", "Bishop", "Rook",    "Queen",   "King",   "Falcon", "Tiger",
        "River",   "Stone",  "Forest", "Comet",   "Wizard",  "Otter",  "Raven",  "Panda",
        "Fox",     "Badger", "Heron",  "Lynx",    "Meadow",  "Harbor", "Summit", "Canyon",
        "Glacier", "Ember",  "Willow", "Thunder", "Lantern", "Anchor", "Beacon", "Cedar"};
    std::string name = kFirst[n % 32];
    name += kSecond[(n / 32) % 32];
    if (n >= 1024) name += std::to_string(n / 1024);
    return name;
}

// A player of the pool, the first ones far more often than the last.
uint32_t DrawPlayer(Random& random, uint32_t players) {
    const double u = random.unit();
    return std::min(players - 1, static_cast<uint32_t>(u * u * players));
}

int PlayerRating(uint32_t n, uint64_t seed) {
    return 800 + static_cast<int>(Mix(seed, 0x5157A7E5ULL + n) % 2000);
}

struct TimeControl {
    const char* text;
    int base;       // seconds; 0 for correspondence
    int increment;  // seconds
    const char* speed;
    uint32_t weight;
};

constexpr TimeControl kTimeControls[] = {
    {"15+0", 15, 0, "UltraBullet", 1},     {"30+0", 30, 0, "Bullet", 2},
    {"60+0", 60, 0, "Bullet", 10},         {"120+1", 120, 1, "Bullet", 6},
    {"180+0", 180, 0, "Blitz", 18},        {"180+2", 180, 2, "Blitz", 14},
    {"300+0", 300, 0, "Blitz", 14},        {"300+3", 300, 3, "Blitz", 10},
    {"600+0", 600, 0, "Rapid", 10},        {"600+5", 600, 5, "Rapid", 5},
    {"900+10", 900, 10, "Rapid", 5},       {"1800+0", 1800, 0, "Classical", 2},
    {"1800+20", 1800, 20, "Classical", 1}, {"-", 0, 0, "Correspondence", 2},
};

const TimeControl& DrawTimeControl(Random& random) {
    uint32_t total = 0;
    for (const TimeControl& t : kTimeControls) total += t.weight;
    uint32_t draw = random.below(total);
    for (const TimeControl& t : kTimeControls) {
        if (draw < t.weight) return t;
        draw -= t.weight;
    }
    return kTimeControls[0];
}

// Days from 1970-01-01 to a civil date, and back.
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

std::string Clock(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// The game's address on the server: distinct for distinct numbers (the mixing is one to one).
std::string GameId(uint64_t i) {
    static constexpr char kDigits[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    uint64_t v = i;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ULL;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBULL;
    v ^= v >> 31;
    std::string id(11, '0');
    for (std::size_t k = 0; k < 11; ++k) {
        id[10 - k] = kDigits[v % 62];
        v /= 62;
    }
    return id;
}

struct Game {
    std::string text;
    uint32_t white = 0;
    uint32_t black = 0;
};

Game MakeGame(uint64_t i, const Options& o, const OpeningBook& book) {
    Random random(Mix(o.seed, i));
    Game game;
    game.white = DrawPlayer(random, o.players);
    do {
        game.black = DrawPlayer(random, o.players);
    } while (game.black == game.white);
    const TimeControl& tc = DrawTimeControl(random);
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(18262 + random.below(1827), year, month, day);  // 2020-01-01 to 2024-12-31
    const uint32_t second = random.below(86400);
    const int whiteElo =
        PlayerRating(game.white, o.seed) + static_cast<int>(random.below(121)) - 60;
    const int blackElo =
        PlayerRating(game.black, o.seed) + static_cast<int>(random.below(121)) - 60;

    Position position;
    CastlingRights rights;
    std::vector<std::string> moves = book.walk(random);
    for (const std::string& move : moves) {
        // The book's moves are plain: the squares a move leaves and reaches are what castling
        // rights need of it.
        const Squares before = position.squares();
        ApplyMoveToken(position, move);
        for (int sq : {0, 4, 7, 56, 60, 63}) {
            if (!(position.squares()[static_cast<std::size_t>(sq)] ==
                  before[static_cast<std::size_t>(sq)])) {
                rights.after(sq, sq);
            }
        }
    }
    const std::size_t length = std::max<std::size_t>(moves.size() + 8, 16 + random.below(110));
    bool noMove = false;
    while (moves.size() < length) {
        std::string move = PlayRandomMove(position, random, rights);
        if (move.empty()) {
            noMove = true;
            break;
        }
        moves.push_back(std::move(move));
    }
    std::string result;
    const char* termination = "Normal";
    if (noMove) {
        const Side toMove = position.sideToMove();
        result = !position.inCheck(toMove) ? "1/2-1/2" : toMove == kWhite ? "0-1" : "1-0";
    } else if (!moves.empty() && moves.back().back() == '#') {
        result = moves.size() % 2 == 1 ? "1-0" : "0-1";  // the last move mated
    } else {
        const uint32_t r = random.below(100);
        result = r < 48 ? "1-0" : r < 92 ? "0-1" : "1/2-1/2";
        if (tc.base > 0 && random.below(4) == 0) termination = "Time forfeit";
    }

    char date[32];
    std::snprintf(date, sizeof date, "%04d.%02u.%02u", year, month, day);
    std::string& t = game.text;
    t.reserve(2048);
    t += "[Event \"Rated ";
    t += tc.speed;
    t += " game\"]\n[Site \"https://play.example.org/";
    t += GameId(i);
    t += "\"]\n[Date \"";
    t += date;
    t += "\"]\n[White \"";
    t += PlayerName(game.white);
    t += "\"]\n[Black \"";
    t += PlayerName(game.black);
    t += "\"]\n[Result \"";
    t += result;
    t += "\"]\n[UTCDate \"";
    t += date;
    t += "\"]\n[UTCTime \"";
    char time[32];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", second / 3600, second / 60 % 60,
                  second % 60);
    t += time;
    t += "\"]\n[WhiteElo \"";
    t += std::to_string(whiteElo);
    t += "\"]\n[BlackElo \"";
    t += std::to_string(blackElo);
    t += "\"]\n[TimeControl \"";
    t += tc.text;
    t += "\"]\n[ECO \"";
    t += EcoCode(moves);
    t += "\"]\n[Termination \"";
    t += termination;
    t += "\"]\n\n";

    const bool clocks = tc.base > 0;
    const bool evals = random.below(10) == 0;
    std::array<int, 2> clock = {tc.base, tc.base};
    int eval = static_cast<int>(random.below(41)) - 10;  // hundredths of a pawn
    for (std::size_t h = 0; h < moves.size(); ++h) {
        const bool white = h % 2 == 0;
        if (white || clocks || evals) {
            t += std::to_string(h / 2 + 1);
            t += white ? ". " : "... ";
        }
        t += moves[h];
        if (clocks || evals) {
            t += " {";
            if (evals) {
                eval += static_cast<int>(random.below(61)) - 30;
                char e[32];
                std::snprintf(e, sizeof e, " [%%eval %.2f]", eval / 100.0);
                t += e;
            }
            if (clocks) {
                int& left = clock[h % 2];
                const int think =
                    static_cast<int>(random.below(static_cast<uint32_t>(std::max(2, left / 15))));
                left = std::max(1, left - think) + tc.increment;
                t += " [%clk ";
                t += Clock(left);
                t += "]";
            }
            t += " }";
        }
        t += ' ';
    }
    t += result;
    t += "\n\n";
    return game;
}

// Where the games go: standard output, a file, or a file compressed on the way.
class Output {
  public:
    explicit Output(const std::string& name) {
        auto ends = [&name](std::string_view suffix) {
            return name.size() > suffix.size() &&
                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (name.empty() || name == "-") {
            file_ = stdout;
            return;
        }
        if (!ends(".zst") && !ends(".gz")) {
            file_ = std::fopen(name.c_str(), "wb");
            if (file_ == nullptr) Usage("cannot create " + name);
            owned_ = true;
            return;
        }
        archive_.reset(archive_write_new());
        archive* a = archive_.get();
        const int filter =
            ends(".zst") ? archive_write_add_filter_zstd(a) : archive_write_add_filter_gzip(a);
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), "games");
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        if (filter != ARCHIVE_OK || archive_write_set_format_raw(a) != ARCHIVE_OK ||
            archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
            archive_write_open_filename(a, name.c_str()) != ARCHIVE_OK ||
            archive_write_header(a, entry.get()) != ARCHIVE_OK) {
            Usage("cannot write " + name + ": " + archive_error_string(a));
        }
    }
    ~Output() {
        if (archive_) archive_write_close(archive_.get());
        if (owned_) std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view bytes) {
        if (archive_) {
            if (archive_write_data(archive_.get(), bytes.data(), bytes.size()) < 0) {
                Usage(std::string("write failed: ") + archive_error_string(archive_.get()));
            }
        } else if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
            Usage("write failed");
        }
    }

  private:
    struct Free {
        void operator()(archive* a) const { archive_write_free(a); }
    };
    std::unique_ptr<archive, Free> archive_;
    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

int Run(int argc, char** argv) {
    const Options o = ParseOptions(argc, argv);
    if (o.printPlayer >= 0) {
        std::printf("%s\n", PlayerName(static_cast<uint32_t>(o.printPlayer)).c_str());
        return 0;
    }
    long only = -1;
    if (!o.onlyPlayer.empty()) {
        for (uint32_t p = 0; p < o.players; ++p) {
            if (PlayerName(p) == o.onlyPlayer) only = p;
        }
        if (only < 0) Usage("no player " + o.onlyPlayer + " in the pool");
    }
    const OpeningBook book;
    Output out(o.output);
    constexpr uint64_t kPerThread = 512;
    std::vector<std::string> parts(o.jobs);
    for (uint64_t done = 0; done < o.games;) {
        const uint64_t block = std::min<uint64_t>(o.games - done, kPerThread * o.jobs);
        std::vector<std::thread> workers;
        for (unsigned w = 0; w < o.jobs; ++w) {
            const uint64_t from = done + w * kPerThread;
            const uint64_t to = std::min(done + block, from + kPerThread);
            parts[w].clear();
            if (from >= to) continue;
            workers.emplace_back([&, w, from, to] {
                for (uint64_t k = from; k < to; ++k) {
                    const Game game = MakeGame(o.skip + k + 1, o, book);
                    if (only >= 0 && game.white != static_cast<uint32_t>(only) &&
                        game.black != static_cast<uint32_t>(only)) {
                        continue;
                    }
                    parts[w] += game.text;
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
        for (const std::string& part : parts) out.write(part);
        done += block;
    }
    return 0;
}

}  // namespace

}  // namespace korva::generator

int main(int argc, char** argv) {
    try {
        return korva::generator::Run(argc, argv);
    } catch (const korva::generator::GeneratorFailure& failure) {
        std::fprintf(stderr,
                     "korva_generate_games: %s\nusage: korva_generate_games [-n GAMES] [--skip K] "
                     "[--seed S] [--players P] [-j JOBS] [--only-player NAME] "
                     "[-o FILE | --print-player I]\n",
                     failure.why.c_str());
        return 2;
    }
}
