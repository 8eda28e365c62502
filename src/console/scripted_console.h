#pragma once
// A console for tests: the input is a queue of lines given up front, the output and the
// errors are captured in a string each. End of the queue is end of input (the window was closed).

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"

namespace korva {

class ScriptedConsole : public Console {
  public:
    ScriptedConsole() = default;
    explicit ScriptedConsole(std::vector<std::string> lines) : input_(lines.begin(), lines.end()) {}

    void addLine(std::string line) { input_.push_back(std::move(line)); }

    void write(std::string_view text) override { output_.append(text); }
    void writeError(std::string_view text) override { errors_.append(text); }
    void flush() override { ++flushes_; }
    std::optional<std::string> readLine(std::size_t maxChars) override {
        if (input_.empty()) return std::nullopt;
        std::string line = std::move(input_.front());
        input_.pop_front();
        if (line.size() > maxChars) line.resize(maxChars);
        ++reads_;
        return line;
    }

    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }
    void clearOutput() { output_.clear(); }
    std::size_t pendingInput() const { return input_.size(); }
    int reads() const { return reads_; }
    int flushes() const { return flushes_; }

  private:
    std::deque<std::string> input_;
    std::string output_;
    std::string errors_;
    int reads_ = 0;
    int flushes_ = 0;
};

}  // namespace korva
