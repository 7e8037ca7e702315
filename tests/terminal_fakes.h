#pragma once
// The fakes of the terminal room's interfaces. Apart from fakes.h, so that the model's
// tests and the fuzz targets build with the model's rooms alone.

#include <string>
#include <string_view>

#include "terminal/byte_sink.h"

namespace intro::testing {

// Keeps every byte written to it; once `gone`, it takes none, as a reader that went away.
class StringSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    if (gone) return false;
    text += bytes;
    return true;
  }
  std::string text;
  bool gone = false;
};

}  // namespace intro::testing
