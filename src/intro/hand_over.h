#pragma once
// The last step: hand the block and the screen to the main module.

#include <string_view>

#include "intro/hand_over_block.h"
#include "runtime/file_system.h"
#include "runtime/runtime.h"

namespace intro {

void chainToMain(Runtime& rt, FileSystem& files, const HandOverBlock& block,
                 std::string_view name);

}  // namespace intro
