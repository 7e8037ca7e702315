/*
 * Records terminal output as asciicast version 2: one JSON header line, then one line for each
 * write, stamped by the clock the owner supplies. The constructor writes the header, so it comes
 * before the events, and both kinds of line pass their strings through jsonString.
 */
#include "capture/asciicast.h"

#include <cstdio>

namespace intro {

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 16);
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string asciicastHeaderLine(const AsciicastHeader& header) {
  std::string out = "{\"version\": 2, \"width\": " + std::to_string(header.width) +
                    ", \"height\": " + std::to_string(header.height) +
                    ", \"timestamp\": " + std::to_string(header.timestamp) + ", \"env\": {";
  // Empty before the first pair only, so an empty env gives {} with no stray comma.
  const char* separator = "";
  for (const auto& [name, value] : header.env) {
    out += separator + jsonString(name) + ": " + jsonString(value);
    separator = ", ";
  }
  return out + "}}\n";
}

std::string asciicastEventLine(double seconds, std::string_view data) {
  // Microseconds are finer than any terminal shows, and keep the lines short.
  char time[32];
  // A negative time is written as 0.000000; 1.5 gives 1.500000.
  std::snprintf(time, sizeof time, "%.6f", seconds < 0 ? 0.0 : seconds);
  return std::string("[") + time + ", \"o\", " + jsonString(data) + "]\n";
}

AsciicastRecorder::AsciicastRecorder(const std::string& path, const AsciicastHeader& header,
                                     SecondsSource clock)
    : file_(path), clock_(std::move(clock)) {
  // A failure stays in failure(), which the owner asks.
  static_cast<void>(file_.write(asciicastHeaderLine(header)));
}

// No start time is subtracted, so the clock itself must count seconds from the start of the
// recording.
Result<void> AsciicastRecorder::write(std::string_view bytes) {
  return file_.write(asciicastEventLine(clock_(), bytes));
}

}  // namespace intro
