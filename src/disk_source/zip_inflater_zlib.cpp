#include <zlib.h>

#include "disk_source/zip_inflater.h"

namespace intro {
namespace {

class ZlibInflater final : public ZipInflater {
 public:
  // `size` is the member's declared size, already held against its cap; one byte more
  // is room to find a stream that runs longer.
  Result<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> compressed,
                                            std::uint64_t size) override {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Failure{"deflated data: inflate cannot start"};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 1);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = ::inflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    if (status == Z_STREAM_END) return out;
    // The words of the room's own inflate, so that a fault reads the same in every build.
    if (status == Z_BUF_ERROR && z.avail_in == 0) {
      return Failure{"deflated data: the stream is cut short"};
    }
    if (status == Z_BUF_ERROR) return Failure{"deflated data: it holds more than its size"};
    return Failure{std::string("deflated data: the stream is damaged (") +
                   (z.msg ? z.msg : "zlib gave no reason") + ")"};
  }
};

}  // namespace

std::shared_ptr<ZipInflater> platformInflater() {
  return std::make_shared<ZlibInflater>();
}

}  // namespace intro
