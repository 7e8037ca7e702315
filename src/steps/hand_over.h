#pragma once
// The last step: start the main module in the intro's place, handing it the block, its
// own data and text constants, and the screen as the intro left it.

#include <string>
#include <string_view>

#include "runtime/file_system.h"
#include "runtime/run_error.h"
#include "runtime/runtime.h"
#include "steps/hand_over_block.h"
#include "steps/module_starter.h"

namespace intro {

namespace pos {
inline constexpr CodePosition kModuleOpen = 0x0500;
inline constexpr CodePosition kModuleHeader = 0x0510;
inline constexpr CodePosition kModuleCode = 0x0520;
inline constexpr CodePosition kModuleData = 0x0528;
inline constexpr CodePosition kModuleText = 0x0530;
inline constexpr CodePosition kModuleStart = 0x0540;
}  // namespace pos

// The file name a module name stands for: cut to 255 characters; ".TBC" appended unless
// one of the last four characters, looking back from the end no further than a "\", is
// a ".". "MAIN" -> "MAIN.TBC"; "MAIN.TBC", "A.B" and "MAIN." stay as they are.
std::string moduleFileName(std::string_view name);

// Opens the module file (an open failure is raised like any other and could be trapped),
// then, with the trap dropped so that every later failure is fatal, checks the header
// (206, 205, 204, 203, 258), has the starter take the code (5) and place the data (5)
// and the text constants (206) in the image (7 when there is no room), closes the file,
// presents the final frame and starts the module.
// Returns only when `starter` stops after its checks; failures unwind as FatalError with
// the file closed.
void chainToMain(Runtime& rt, FileSystem& files, ModuleStarter& starter, const HandOverBlock& block,
                 std::string_view name);

}  // namespace intro
