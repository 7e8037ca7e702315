#include "intro/hand_over.h"

namespace intro {

void chainToMain(Runtime& rt, FileSystem&, const HandOverBlock&, std::string_view) {
  rt.present(FrameKind::final);
}

}  // namespace intro
