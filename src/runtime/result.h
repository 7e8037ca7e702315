#pragma once
// What a call into the operating system gives back: its value, or the reason it failed.
// It lives here, in the room every other links, and does no I/O.
//
// One way to fail per layer, and why:
//
//   where                          channel                         why
//   the model's services           ServiceFailure (thrown) with    the original's error numbers;
//   (Runtime, steps, the starter)  an error number, to the trap    a trapped error resumes, any
//                                  or the fatal report             other ends the program there
//   the model's files              IoFailure in the read result    a DOS-side class (os error,
//   (FileSystem, InputFile)                                        critical error, no memory) the
//                                                                  model turns into its number
//   the model's screen (Display)   none: a terminal that went      a program never learns of its
//                                  away stops the drawing, a file  screen failing, as on a PC; the
//                                  keeps its failure for the       output stack reports a file's
//                                  output stack                    failure and sets the status
//   the platform (terminal,        Result<T> with a Failure:       a sentence for the user and
//   capture, host, output, tools)  a sentence, the errno and its   the system's reason, reported
//                                  kind (the command line's or     once on standard error; the
//                                  the run's)                      kind gives the exit status
//
// `Failure::ofErrno` makes a platform Failure of an errno; `ioFailureOfErrno` (host) makes
// the model's IoFailure of one. The two never stand in for each other.

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace intro {

struct Failure {
  // Whose the failure is: the command line asked for what cannot be (a usage error, which
  // the program answers with its usage and status 2), or the run met it (status 1).
  enum class Kind { run, usage };

  std::string what;    // a sentence for the user, naming the file where there is one
  int errnoValue = 0;  // what the system reported, or 0 when the failure is not its own
  Kind kind = Kind::run;

  static Failure usage(std::string what) { return Failure{std::move(what), 0, Kind::usage}; }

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
