#pragma once
// The asciicast recording as a file of the intro's own: the frames rendered for an 80x25
// terminal of their own (the colour depth and erase rule of the run's terminal), whatever
// size the user's terminal has, between the sequences that take a terminal over and give
// it back. A player therefore shows the whole screen, and leaves the viewer's terminal as
// it was, also for a run that handed over to a main module, whose output is never in it.

#include <string>
#include <string_view>

#include "capture/asciicast.h"
#include "capture/output_file.h"
#include "render/frame_renderer.h"

namespace intro {

// How long a recording shows the final screen before it gives the terminal back.
inline constexpr double kRecordingFinalHoldSeconds = 2.0;

// Whether a --record FILE asks for an asciicast recording: its name ends in .cast, in
// any case.
bool isAsciicastRecording(std::string_view path);

class AsciicastOutput final : public OutputFile {
 public:
  // Creates FILE.part and writes the header (always 80x25) and the take-over sequence.
  // `caps` gives the depth and erase rule; the size is always 80x25.
  AsciicastOutput(const std::string& path, AsciicastHeader header, SecondsSource clock,
                  TerminalCaps caps);
  AsciicastOutput(const AsciicastOutput&) = delete;
  AsciicastOutput& operator=(const AsciicastOutput&) = delete;

  void frame(const TextScreen& screen, FrameKind kind) override;
  // Holds the last final frame for kRecordingFinalHoldSeconds, then adds the restore
  // sequence and puts the file under its name. Only the first call counts; frames after
  // it are not recorded.
  void finish() override;
  const std::optional<Failure>& failure() const override { return recorder_.failure(); }

 private:
  double now() const;

  SecondsSource clock_;
  double holdUntil_ = 0;  // no event is stamped earlier than this
  AsciicastRecorder recorder_;
  FrameRenderer renderer_;
  double finalAt_ = -1;  // the time of the last final frame, or -1
  bool finished_ = false;
};

}  // namespace intro
