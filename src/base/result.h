#pragma once
// A value or the reason there is none: how any step hands back its failure, in place of a
// flag and an out-parameter. Result<void, E> is a step that gives nothing back but may fail.
//
//     Result<KeyLine, RunFailure> key = LoadKeyLine(name, position);
//     if (!key) TerminateRun(key.error());
//     Result<void, std::string> written = WriteLineReport(result, target);
//     if (!written) TerminatingError(written.error());

#include <optional>
#include <utility>
#include <variant>

namespace korva {

// The failure side of a Result, so that a value and a failure of the same type stay apart.
template <typename E>
struct Failed {
    E error;
};

template <typename E>
Failed<E> Fail(E error) {
    return Failed<E>{std::move(error)};
}

template <typename T, typename E>
class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failed<E> failed) : state_(std::in_place_index<1>, std::move(failed.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const E& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, E> state_;
};

// Success of a step that gives nothing back.
struct Success {};

template <typename E>
class Result<void, E> {
  public:
    Result(Success) {}
    Result(Failed<E> failed) : error_(std::move(failed.error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    const E& error() const { return *error_; }

  private:
    std::optional<E> error_;
};

}  // namespace korva
