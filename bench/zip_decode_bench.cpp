// How fast the PKZIP 1 decoders make output (bytes per second of the member's own
// bytes, its CRC-32 checked as unzip checks it), and Info-ZIP's `unzip -p` on the same members for
// comparison, in one run. The members are 4 MiB of text and of binary-like data compressed by the
// tests' own compressors; unzip's figure includes its start (a few milliseconds of the whole).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "disk/crc32.h"
#include "disk/zip_methods.h"
#include "disk_fixtures.h"
#include "pkzip1_samples.h"
#include "zip_writer.h"

namespace intro {
namespace {

constexpr std::size_t kSize = std::size_t{4} << 20;

struct Member {
  std::string name;
  std::uint16_t method;
  std::uint16_t flags;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> packed;
};

const std::vector<std::uint8_t>& sample(int kind) {
  static const std::vector<std::uint8_t> text = testing::wordsText(kSize, 11);
  static const std::vector<std::uint8_t> binary = testing::noisyBinary(kSize, 13);
  return kind == 0 ? text : binary;
}

// The member of `kind` (0 text, 1 binary) by `method`: 1 Shrink, 6 Implode 8K with three
// trees, 7 Implode 4K with two (its flags then 0).
const Member& member(int method, int kind) {
  static std::map<std::pair<int, int>, Member> made;
  Member& m = made[{method, kind}];
  if (!m.packed.empty()) return m;
  m.data = sample(kind);
  m.name = kind == 0 ? "TEXT" : "BINARY";
  m.name += std::to_string(method);
  m.name += ".DAT";
  if (method == 1) {
    m = {m.name, 1, 0, m.data, testing::shrinkBytes(m.data)};
  } else {
    const testing::ImplodeOptions o{method == 6, method == 6};
    m = {m.name, 6, o.flags(), m.data, testing::implodeBytes(m.data, o)};
  }
  return m;
}

Result<std::vector<std::uint8_t>> decode(const Member& m) {
  if (m.method == 1) return unshrink(m.packed, m.data.size());
  return explode(m.packed, m.data.size(), (m.flags & 2) ? ImplodeWindow::k8K : ImplodeWindow::k4K,
                 (m.flags & 4) ? ImplodeTrees::three : ImplodeTrees::two);
}

void ours(benchmark::State& state) {
  const Member& m = member(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    Result<std::vector<std::uint8_t>> out = decode(m);
    if (!out || crc32Of(*out) != crc32Of(m.data)) state.SkipWithError("the member did not decode");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.data.size()));
}

void unzipP(benchmark::State& state) {
  if (!testing::haveTool("unzip")) return state.SkipWithError("unzip is not installed");
  const Member& m = member(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  static testing::TempDir dir;
  const std::filesystem::path zip = dir.path / (m.name + ".zip");
  testing::writeBytes(zip, testing::writeZip({{m.name, m.method, m.flags, m.data, m.packed}}));
  std::string command = "unzip -p ";  // built in steps: GCC 12 warns of "literal" + string
  command += "'";
  command += zip.string();  // a temporary directory's: no quote in it
  command += "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.data.size()));
}

void members(benchmark::internal::Benchmark* b) {
  for (const int method : {1, 6, 7}) {
    for (const int kind : {0, 1}) b->Args({method, kind});
  }
  b->ArgNames({"method", "binary"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(ours)->Apply(members);
BENCHMARK(unzipP)->Apply(members);

}  // namespace
}  // namespace intro

BENCHMARK_MAIN();
