#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>

namespace korva::fuzz {

std::optional<std::string> SinkConsole::readLine(std::size_t maxChars) {
    if (!scripted_) return std::string();
    if (next_ >= lines_.size()) return std::nullopt;
    std::string line = lines_[next_++];
    if (line.size() > maxChars) line.resize(maxChars);
    return line;
}

std::vector<std::string> SplitLines(const uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

void EnterScratchDirectory(const char* name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}

}  // namespace korva::fuzz
