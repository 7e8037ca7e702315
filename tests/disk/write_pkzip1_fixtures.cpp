// Writes the PKZIP 1 fixtures (one ZIP per way of compressing, each holding every
// sample) into a directory, for the fuzz targets' seeds, the benchmark and a look with
// unzip or 7z: write_pkzip1_fixtures DIR [--small] (--small: only the samples under
// 16 KiB, for seeds)

#include <cstdio>
#include <filesystem>
#include <string>

#include "disk_fixtures.h"
#include "pkzip1_samples.h"
#include "zip_writer.h"

int main(int argc, char** argv) {
  using namespace intro::testing;
  const bool small = argc == 3 && std::string(argv[2]) == "--small";
  if (argc != 2 && !small) {
    std::fprintf(stderr, "usage: write_pkzip1_fixtures DIR [--small]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const Pkzip1Variant& variant : pkzip1Variants()) {
    std::vector<ZipEntry> entries;
    for (const Sample& sample : pkzip1Samples()) {
      if (small && sample.data.size() > 16384) continue;
      entries.push_back(
          {sample.name, variant.method, variant.flags, sample.data, variant.compress(sample.data)});
    }
    writeBytes(dir / (variant.name + ".zip"), writeZip(entries));
  }
  return 0;
}
