#pragma once
// Starting a main module on POSIX. The module's code is copied into an anonymous memory
// file and executed from there, so no temporary file ever exists and nothing is opened
// by name between the check and the start; the hand-over image waits in a second,
// sealed memory file on descriptor 3. The module replaces this process: same pid,
// current directory, environment and standard descriptors, argv[0] "MAIN.TBC", and the
// terminal exactly as the intro left it, typed keys still queued.

#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "intro/module_starter.h"
#include "terminal/terminal.h"

namespace intro {

inline constexpr int kHandOverFd = 3;

// Whether the kernel can start `code` here: a script beginning with "#!", or an ELF
// image of this machine's class, byte order and architecture.
bool isStartableCode(std::span<const std::uint8_t> code);

enum class StartMode {
  exec,       // the module takes the process over
  checkOnly,  // everything is prepared and checked, then start() returns
};

class ExecModuleStarter final : public ModuleStarter {
 public:
  // Asked, once all is checked and prepared, whether the run is ready to be taken over
  // (its output files complete); when not, start() returns as a check would, and the
  // run ends as if stopped there.
  using ReadyCheck = std::function<bool()>;
  // `session` is the terminal the intro drew on; null when it ran headless.
  ExecModuleStarter(StartMode mode, const TerminalSession* session, ReadyCheck ready = {})
      : mode_(mode), session_(session), ready_(std::move(ready)) {}

  // The memory the kernel reports as available (a kernel that reports nothing refuses
  // no module); a numeric coprocessor is always there.
  ModuleHost host() override;
  // The settings the session found, and that the alternate screen is on and the cursor
  // hidden; for a headless run only that it was headless.
  TerminalHandBack terminalHandBack() override;
  // Error 206 when the code is no startable image or exec refuses it, 7 when the kernel
  // has no room or no descriptor for the memory files. The terminal is left alone: an
  // exec runs no exit handlers and resets every caught signal, and a failed start must
  // still give the terminal back through the normal end.
  void start(std::span<const std::uint8_t> code, std::span<const std::uint8_t> image) override;

 private:
  StartMode mode_;
  const TerminalSession* session_;
  ReadyCheck ready_;
};

// For the module: the whole hand-over image from `fd`, read from offset 0.
struct ImageRead {
  std::vector<std::uint8_t> bytes;
  std::string error;  // non-empty when the descriptor could not be read
};
ImageRead readHandOverImage(int fd = kHandOverFd);

// The terminal settings in a hand-back, when they are this platform's settings record.
std::optional<termios> startUpSettingsOf(const TerminalHandBack& handBack);

}  // namespace intro
