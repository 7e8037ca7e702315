#pragma once
// The facts of this machine that the start-up checks look at.

#include "setup/environment.h"
#include "steps/start_up.h"

namespace intro {

// The emulated operating system reports version 5; the memory is what the kernel says
// is available now.
MachineFacts probeMachine();

// Bytes the kernel reports as available for a new program (MemAvailable), or 0.
unsigned long long availableMemoryBytes();

// The variables of this process's environment.
EnvLookup processEnvironment();

}  // namespace intro
