#pragma once
// A member's bytes held whole in memory (a ZIP's member, decoded when it is opened): read
// as any file, or taken whole without a copy where a reader wants all of them (the image
// of an .imz, mounted from memory), so that memory holds them once.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "runtime/file_system.h"

namespace intro {

class HeldFile final : public InputFile {
 public:
  explicit HeldFile(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : bytes_(std::move(bytes)) {}
  ReadResult read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), bytes_->size() - at_);
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
    at_ += n;
    return {n, {}};
  }
  std::shared_ptr<const std::vector<std::uint8_t>> heldBytes() const override { return bytes_; }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::size_t at_ = 0;
};

}  // namespace intro
