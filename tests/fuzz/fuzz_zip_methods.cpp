// A member's stream as a forged or damaged archive may hold it: any bytes at all, decoded
// by Shrink, Reduce, Implode, deflate or Deflate64.
//
// Input: byte 0 chooses the method (with bit 5 set: deflate, Deflate64 where bit 3 is
// set too; else the low 3 bits: 0 Shrink, 1-4 Reduce by that factor, 5-7 Implode with
// bits 3 and 4 as the 8K window and the literal tree); bytes 1-3 are the declared size,
// little-endian, taken below 1 MiB (the member caps' order); the rest is the stream.
//
// Checked: decoding ends, with exactly the declared size or a reason in words that names
// the method's data.

#include <cstdint>
#include <span>
#include <string>

#include "disk/zip_methods.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  if (size < 4) return 0;
  const unsigned choice = data[0];
  const std::uint64_t declared = data[1] | data[2] << 8 | (data[3] & 0x0F) << 16;
  const std::span<const std::uint8_t> stream(data + 4, size - 4);
  Result<std::vector<std::uint8_t>> out = Failure{};
  const unsigned method = choice & 7;
  if (choice & 32) {
    out = inflateStream(stream, declared,
                        (choice & 8) ? DeflateKind::deflate64 : DeflateKind::deflate);
  } else if (method == 0) {
    out = unshrink(stream, declared);
  } else if (method <= 4) {
    out = unreduce(stream, declared, static_cast<int>(method));
  } else {
    out = explode(stream, declared, (choice & 8) ? ImplodeWindow::k8K : ImplodeWindow::k4K,
                  (choice & 16) ? ImplodeTrees::three : ImplodeTrees::two);
  }
  if (out) {
    FUZZ_CHECK(out->size() == declared, "a decoded member has its declared size");
  } else {
    const std::string& why = out.failure().what;
    FUZZ_CHECK(why.starts_with("shrunk data: ") || why.starts_with("reduced data: ") ||
                   why.starts_with("imploded data: ") || why.starts_with("deflated data: ") ||
                   why.starts_with("Deflate64 data: "),
               "a refusal names the method's data");
  }
  return 0;
}
