#include "terminal/part_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace intro {
namespace {

// A slot is filled before it is marked used and unmarked before it is reused, so a
// handler that runs in between sees either the whole path or none.
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[kMaxPartPath]{};
};
Slot gSlots[kMaxPartFiles];
bool gCatching = false;

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void removeAndDie(int sig) {
  removePartFilesFromSignal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Only where the signal would end the program unseen: a handler already there (the
// terminal session's) removes the files itself, and an ignored signal stays ignored.
void catchEndingSignals() {
  if (gCatching) return;
  gCatching = true;
  for (const int sig : kEndingSignals) {
    struct sigaction found {};
    if (sigaction(sig, nullptr, &found) != 0 || found.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace

bool removeOnSignal(std::string_view path) {
  if (path.empty() || path.size() >= kMaxPartPath) return false;
  catchEndingSignals();
  for (Slot& slot : gSlots) {
    if (slot.used) continue;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return true;
  }
  return false;
}

void keepOnSignal(std::string_view path) {
  for (Slot& slot : gSlots) {
    if (slot.used && path == slot.path) {
      slot.used = 0;
      std::atomic_signal_fence(std::memory_order_seq_cst);
      return;
    }
  }
}

void removePartFilesFromSignal() {
  for (Slot& slot : gSlots) {
    if (slot.used) ::unlink(slot.path);
  }
}

}  // namespace intro
