#pragma once
// Recordings in the asciicast v2 format: a JSON header line, then one [time, "o", data]
// line for every write, so that a player shows exactly the bytes the terminal got, at
// the moments it got them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "capture/atomic_file.h"
#include "capture/output_file.h"
#include "terminal/byte_sink.h"

namespace intro {

// Seconds since the recording began: the virtual clock's under --instant, so an instant
// recording still plays at the real pace.
using SecondsSource = std::function<double()>;

struct AsciicastHeader {
  int width = 80;
  int height = 25;
  std::int64_t timestamp = 0;              // Unix time of the start
  std::map<std::string, std::string> env;  // e.g. TERM, SHELL; may be empty
};

// `text` as a JSON string literal, quotes included. Control characters, quote and
// backslash are escaped; other bytes are copied, so UTF-8 stays UTF-8.
std::string jsonString(std::string_view text);
std::string asciicastHeaderLine(const AsciicastHeader& header);         // ends in "\n"
std::string asciicastEventLine(double seconds, std::string_view data);  // ends in "\n"

// A tee: every write goes to the terminal (if any) and, with its time, into the
// recording file. A terminal that went away does not end the recording, nor a failed
// recording the terminal output. The recording is the terminal's bytes, so it sits below
// the display as a sink; as a file it is put under its name at the final frame, and what
// follows (a restore, an error report) is still added.
class AsciicastRecorder final : public ByteSink, public OutputFile {
 public:
  AsciicastRecorder(const std::string& path, const AsciicastHeader& header, SecondsSource clock,
                    ByteSink* terminal);
  // False only when neither the terminal nor the recording takes the bytes.
  bool write(std::string_view bytes) override;
  void frame(const TextScreen&, FrameKind kind) override {
    // A failure stays in failure(), which the output stack tells.
    if (kind == FrameKind::final) static_cast<void>(file_.publish());
  }
  void finish() override { static_cast<void>(file_.commit()); }
  const std::optional<Failure>& failure() const override { return file_.failure(); }

 private:
  AtomicFile file_;
  SecondsSource clock_;
  ByteSink* terminal_;
  bool terminalAlive_;
};

}  // namespace intro
