#pragma once
// Starting a main module on POSIX. The module's code is copied into a file without a
// name (host/module_file.h: a memory file inside the kernel, or past 16 MiB an unlinked
// temporary file on disk) and executed from there, so nothing is opened by name between
// the check and the start, and the code never passes through this process's memory; the
// hand-over image, its data and text constants copied the same way, waits in a second
// such file, read-only, on descriptor 3. The module
// replaces this process: same pid, current directory, environment and standard
// descriptors, argv[0] "MAIN.TBC", and the terminal exactly as the intro left it, typed
// keys still queued.

#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/module_file.h"
#include "render/frame_renderer.h"
#include "runtime/file_system.h"
#include "runtime/result.h"
#include "steps/module_starter.h"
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
  // `session` is the terminal the intro drew on, null when it ran headless; `caps` how
  // it drew there, handed on so that the module draws the same way.
  ExecModuleStarter(StartMode mode, const TerminalSession* session, TerminalCaps caps = {},
                    ReadyCheck ready = {})
      : mode_(mode), session_(session), caps_(std::move(caps)), ready_(std::move(ready)) {}
  ~ExecModuleStarter() override;
  ExecModuleStarter(const ExecModuleStarter&) = delete;
  ExecModuleStarter& operator=(const ExecModuleStarter&) = delete;

  // The memory the kernel reports as available (a kernel that reports nothing refuses
  // no module); a numeric coprocessor is always there.
  ModuleHost host() override;
  // The settings the session found, that the alternate screen is on and the cursor
  // hidden, and the colour depth and capabilities drawn with; for a headless run only
  // that it was headless.
  TerminalHandBack terminalHandBack() override;
  // The code goes into its module file and is finished there; error 7 when the kernel
  // has no room or no descriptor for it.
  std::uint64_t takeCode(InputFile& file, std::uint32_t size) override;
  // The image is built in a second module file, its parts copied as the code is.
  std::uint64_t placeInImage(InputFile& file, std::uint32_t size, std::uint64_t at) override;
  // Error 206 when the code taken is no startable image or exec refuses it, 7 when the
  // kernel has no room or no descriptor for the image's file. The terminal is left
  // alone: an exec runs no exit handlers and resets every caught signal, and a failed
  // start must still give the terminal back through the normal end.
  void start(const ImageFrame& image) override;

 private:
  StartMode mode_;
  const TerminalSession* session_;
  TerminalCaps caps_;
  int codeFd_ = -1;                  // the finished file holding the code, once taken
  std::optional<ModuleFile> image_;  // the image's file, once a part is placed
  bool startable_ = false;
  bool script_ = false;
  ReadyCheck ready_;
};

// For the module: the whole hand-over image from `fd`, read from offset 0; a failure
// carries the system's message alone.
Result<std::vector<std::uint8_t>> readHandOverImage(int fd = kHandOverFd);

// The terminal settings in a hand-back, when they are this platform's settings record.
std::optional<termios> startUpSettingsOf(const TerminalHandBack& handBack);

// How the program before drew on the terminal (colour depth, back-colour erase,
// synchronized updates; the size stays the default), when the hand-back says so.
std::optional<TerminalCaps> drawingCapsOf(const TerminalHandBack& handBack);

}  // namespace intro
