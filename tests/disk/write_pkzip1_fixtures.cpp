// Writes the PKZIP 1 fixtures (one ZIP per way of compressing, each holding every
// sample) into a directory, for the fuzz targets' seeds, the benchmark and a look with
// unzip or 7z:
//   write_pkzip1_fixtures DIR [--small]   (--small: only the samples under 16 KiB, for seeds)
// or one ZIP of the files given, each compressed one way (a variant's name: shrunk,
// reduced-3, imploded-8k-3, ...), a member named as the file's last part, for the
// end-to-end tests and the benchmark:
//   write_pkzip1_fixtures --zip OUT.zip VARIANT FILE...

#include <cstdio>
#include <filesystem>
#include <string>

#include "disk_fixtures.h"
#include "pkzip1_samples.h"
#include "zip_writer.h"

namespace {

using namespace intro::testing;

int writeSamples(const std::filesystem::path& dir, bool small) {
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

int writeFiles(const std::filesystem::path& out, const std::string& name, int count, char** files) {
  for (const Pkzip1Variant& variant : pkzip1Variants()) {
    if (variant.name != name) continue;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < count; ++i) {
      const std::filesystem::path file = files[i];
      std::vector<std::uint8_t> data = readBytes(file);
      std::vector<std::uint8_t> compressed = variant.compress(data);
      entries.push_back({file.filename().string(), variant.method, variant.flags, std::move(data),
                         std::move(compressed)});
    }
    writeBytes(out, writeZip(entries));
    return 0;
  }
  std::fprintf(stderr, "write_pkzip1_fixtures: no variant named %s\n", name.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--zip") {
    return writeFiles(argv[2], argv[3], argc - 4, argv + 4);
  }
  const bool small = argc == 3 && std::string(argv[2]) == "--small";
  if (argc != 2 && !small) {
    std::fprintf(stderr,
                 "usage: write_pkzip1_fixtures DIR [--small]\n"
                 "       write_pkzip1_fixtures --zip OUT.zip VARIANT FILE...\n");
    return 2;
  }
  return writeSamples(argv[1], small);
}
