#pragma once
// What a call into the operating system gives back: its value, or the reason it failed.
// The outer rooms (terminal, capture, host) return one of these from every call that can
// fail; the model's own interfaces keep their failure path (ServiceFailure, IoFailure),
// which carries the original system's error numbers instead. It lives here, in the room
// every other links, and does no I/O.

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace intro {

struct Failure {
  std::string what;    // a sentence for the user, naming the file where there is one
  int errnoValue = 0;  // what the system reported, or 0 when the failure is not its own

  // The system's message for `errnoValue`, after "CONTEXT: " when there is a context.
  static Failure ofErrno(int errnoValue, const std::string& context = {}) {
    const std::string message = std::strerror(errnoValue);
    return Failure{context.empty() ? message : context + ": " + message, errnoValue};
  }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Only when ok().
  T& value() & { return *std::get_if<0>(&state_); }
  const T& value() const& { return *std::get_if<0>(&state_); }
  T&& value() && { return std::move(*std::get_if<0>(&state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  // Only when !ok().
  const Failure& failure() const { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  // Only when !ok().
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace intro
