// Reading ImageDisk and TeleDisk images into the flat image the FAT reader plays, and
// mounting it: the cost a preserved floppy adds before the intro's first frame. The images
// are made here by mkfs.fat, mtools and dsktrans (the advanced TeleDisk form by the tests'
// encoder): a full 1.44M floppy (700 KB of random bytes and 600 KB of text, the worst case
// for LZHUF) and the sample disk on an otherwise empty one.

#include <benchmark/benchmark.h>

#include <random>

#include "disk/fat_volume.h"
#include "disk/sector_image.h"
#include "sector_image_fixtures.h"

namespace {

using namespace intro;
using testing::SectorFormat;

struct Images {
  testing::TempDir dir;
  std::vector<std::uint8_t> full[3];
  std::vector<std::uint8_t> sample[3];
};

std::filesystem::path fill(const testing::TempDir& dir, const std::string& name, std::size_t n,
                           bool text) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(n);
  const std::string words[] = {"disk ", "magazine ", "article ", "intro ", "screen ", "colour "};
  for (std::size_t i = 0; i < n;) {
    if (!text) {
      bytes[i++] = static_cast<std::uint8_t>(random());
      continue;
    }
    for (const char c : words[random() % 6]) {
      if (i < n) bytes[i++] = static_cast<std::uint8_t>(c);
    }
  }
  testing::writeBytes(dir.path / name, bytes);
  return dir.path / name;
}

const Images& images() {
  static Images* made = [] {
    auto* m = new Images;
    const auto random = fill(m->dir, "RANDOM.BIN", 700000, false);
    const auto text = fill(m->dir, "TEXT.TXT", 600000, true);
    const auto full =
        testing::makeImage(m->dir, "full.img", {1440, "", {}, {{random, "::/"}, {text, "::/"}}});
    const auto sample = testing::makeImage(
        m->dir, "sample.img",
        {1440, "", {}, {{std::filesystem::path(INTRO_SAMPLE_DISK) / "R2.ASC", "::/"}}});
    for (int f = 0; f < 3; ++f) {
      m->full[f] = testing::convertImage(m->dir, full, static_cast<SectorFormat>(f));
      m->sample[f] = testing::convertImage(m->dir, sample, static_cast<SectorFormat>(f));
    }
    return m;
  }();
  return *made;
}

void readAndMount(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  if (file.empty()) {
    state.SkipWithError("the images could not be made (mkfs.fat, mtools, dsktrans)");
    return;
  }
  for (auto _ : state) {
    Result<SectorImage> image = readSectorImage(file);
    if (!image) {
      state.SkipWithError(image.failure().what.c_str());
      return;
    }
    SectorImageBytes bytes(std::move(*image));
    benchmark::DoNotOptimize(FatVolume::mount(bytes));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1474560);
}

void BM_FullFloppy(benchmark::State& state) {
  readAndMount(state, images().full[state.range(0)]);
}
void BM_SampleDisk(benchmark::State& state) {
  readAndMount(state, images().sample[state.range(0)]);
}

// 0: ImageDisk, 1: TeleDisk, 2: TeleDisk advanced.
BENCHMARK(BM_FullFloppy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleDisk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
