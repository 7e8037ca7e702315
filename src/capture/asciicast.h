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

// The recording file: the header line at once, then every write as an event with its
// time, straight into the file, so that a process replaced or killed afterwards has lost
// nothing of what was shown. The file appears under its name when finished.
class AsciicastRecorder final : public ByteSink {
 public:
  AsciicastRecorder(const std::string& path, const AsciicastHeader& header, SecondsSource clock);
  // Fails from the first failure on.
  Result<void> write(std::string_view bytes) override;
  Result<void> finish() { return file_.commit(); }
  // The first failure, "FILE: reason"; none while all is well.
  const std::optional<Failure>& failure() const { return file_.failure(); }

 private:
  AtomicFile file_;
  SecondsSource clock_;
};

}  // namespace intro
