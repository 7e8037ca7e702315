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
#include "runtime/display.h"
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
// recording the terminal output.
class AsciicastRecorder final : public ByteSink {
 public:
  AsciicastRecorder(const std::string& path, const AsciicastHeader& header, SecondsSource clock,
                    ByteSink* terminal);
  // False only when neither the terminal nor the recording takes the bytes.
  bool write(std::string_view bytes) override;
  // Puts the file under its name now, complete so far; later writes still go into it.
  std::string publish() { return file_.publish(); }
  // Completes the file; returns the error ("FILE: reason"), empty on success. On an
  // error no file is left behind.
  std::string finish() { return file_.commit(); }
  const std::string& error() const { return file_.error(); }

 private:
  AtomicFile file_;
  SecondsSource clock_;
  ByteSink* terminal_;
  bool terminalAlive_;
};

// Publishes the recording at the final frame: the main module then takes the process
// over, and the recording must be there already. What follows (a restore, an error
// report) is still added.
class RecordingDisplay final : public Display {
 public:
  RecordingDisplay(Display& inner, AsciicastRecorder& recorder)
      : inner_(inner), recorder_(recorder) {}
  void present(const TextScreen& screen, FrameKind kind) override {
    inner_.present(screen, kind);
    if (kind == FrameKind::final) recorder_.publish();
  }

 private:
  Display& inner_;
  AsciicastRecorder& recorder_;
};

}  // namespace intro
