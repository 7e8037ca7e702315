/*
 * Turns presented screens into the events of an asciicast recording. A renderer of its own makes
 * the bytes of each frame, and the recorder stamps every write through now(). The take-over
 * sequence goes in from the constructor, the frames follow, and finish() closes with the restore
 * sequence.
 */
#include "capture/asciicast_output.h"

#include <algorithm>
#include <utility>

#include "render/terminal_controls.h"

namespace intro {
namespace {

AsciicastHeader fullScreen(AsciicastHeader header) {
  header.width = TextScreen::kMaxColumns;
  header.height = TextScreen::kRows;
  return header;
}

TerminalCaps fullScreen(TerminalCaps caps) {
  caps.rows = TextScreen::kRows;
  caps.columns = TextScreen::kMaxColumns;
  return caps;
}

}  // namespace

bool isAsciicastRecording(std::string_view path) {
  return hasEnding(path, ".cast");
}

AsciicastOutput::AsciicastOutput(const std::string& path, AsciicastHeader header,
                                 SecondsSource clock, TerminalCaps caps)
    : clock_(std::move(clock)),
      recorder_(path, fullScreen(std::move(header)), [this] { return now(); }),
      renderer_(fullScreen(std::move(caps))) {
  // A failure stays in the recorder, and the output stack tells it.
  static_cast<void>(recorder_.write(enterSequence(TerminalControls::xterm)));
}

double AsciicastOutput::now() const {
  // holdUntil_ is 0 until finish() raises it, so frames carry the plain clock time.
  return std::max(clock_(), holdUntil_);
}

void AsciicastOutput::frame(const TextScreen& screen, FrameKind kind) {
  if (finished_) return;
  const std::string bytes = renderer_.render(screen);
  if (!bytes.empty()) static_cast<void>(recorder_.write(bytes));
  if (kind == FrameKind::final) finalAt_ = now();
}

void AsciicastOutput::finish() {
  if (finished_) return;
  finished_ = true;
  // Must come before the write below, whose stamp reads holdUntil_: a final frame at 1.5 s puts
  // the restore event at 3.5 s or later. Without a final frame nothing is held.
  if (finalAt_ >= 0) holdUntil_ = finalAt_ + kRecordingFinalHoldSeconds;
  static_cast<void>(recorder_.write(restoreSequence(TerminalControls::xterm)));
  // A failure stays in failure(), which the output stack tells.
  static_cast<void>(recorder_.finish());
}

}  // namespace intro
