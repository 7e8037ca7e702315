#pragma once
// The bytes of a disk image, read where they are needed: an image file is never loaded
// whole, so a large one costs no memory of its size. The platform reads a file; a test,
// a fuzz target or a browser hands over bytes it already holds.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/file_system.h"

namespace intro {

class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  // The image's length in bytes, as it was when it was opened.
  virtual std::uint64_t size() const = 0;
  // Fills `into` with the bytes from `offset` on. A range that runs past size() is a
  // "sector not found" (critical 8), without reading anything; a platform fault is its
  // own failure.
  virtual IoFailure readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // Why a read of `size` bytes from `offset` fails where the image itself says so (a
  // sector it marks as bad), for the words after the error; "" where it has no word.
  virtual std::string faultAt(std::uint64_t /*offset*/, std::size_t /*size*/) const { return {}; }
};

// Bytes held by the caller, who keeps them alive while the image is in use.
class SpanImageBytes final : public ImageBytes {
 public:
  explicit SpanImageBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  IoFailure readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Bytes the image holds itself (a file the page was handed).
class HeldImageBytes final : public ImageBytes {
 public:
  explicit HeldImageBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  IoFailure readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    return SpanImageBytes(bytes_).readAt(offset, into);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace intro
