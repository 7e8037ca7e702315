// The hand-over image as a main module receives it, taken as any bytes at all: a module
// must be able to trust whatever the parser accepts.
//
// Input: the image.
//
// Checked: the parser never reads outside the bytes (ASan) and never throws; what it
// accepts is a screen a TextScreen can be built from and gives back unchanged, with
// sections inside the image; written out again and parsed, it is the same image.

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "runtime/run_error.h"
#include "runtime/screen_state.h"
#include "steps/hand_over_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  const std::span<const std::uint8_t> bytes(data, size);
  const ImageParse parsed = parseHandOverImage(bytes);
  if (!parsed.image) {
    FUZZ_CHECK(!parsed.problem.empty(), "a refusal says why");
    return 0;
  }
  const HandOverImage& image = *parsed.image;
  FUZZ_CHECK(isConsistent(image.screen), "an accepted screen is consistent");
  // A graphics mode has the columns it gives; only text mode 0 keeps those it found.
  if (const auto columns = modeColumns(image.screen.mode.number)) {
    FUZZ_CHECK(*columns == image.screen.columns, "the columns of the mode in force");
  }
  FUZZ_CHECK(image.data.size() + image.text.size() <= size, "sections lie inside the image");
  try {
    const TextScreen screen(image.screen);
    FUZZ_CHECK(screen.state() == image.screen, "a TextScreen holds the screen unchanged");
  } catch (const ServiceFailure&) {
    FUZZ_CHECK(false, "an accepted screen can be put on a TextScreen");
  }
  // Compared as bytes: the block's floats may be NaN, which equals nothing.
  const std::vector<std::uint8_t> written = image.serialize();
  const ImageParse again = parseHandOverImage(written);
  FUZZ_CHECK(again.image.has_value() && again.image->serialize() == written,
             "written out and read, the same");
  return 0;
}
