// teledisk_pack NORMAL.TD0 ADVANCED.TD0: writes the advanced (LZHUF-compressed) form of a
// normal TeleDisk image, with the tests' encoder: for fixtures and fuzz seeds that no free
// tool writes. Never part of the program.

#include <cstdio>
#include <filesystem>

#include "disk_fixtures.h"
#include "lzhuf_encoder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: teledisk_pack NORMAL.TD0 ADVANCED.TD0\n");
    return 2;
  }
  const std::vector<std::uint8_t> normal = intro::testing::readBytes(argv[1]);
  if (normal.size() < 12 || normal[0] != 'T' || normal[1] != 'D') {
    std::fprintf(stderr, "teledisk_pack: %s is no normal TeleDisk image\n", argv[1]);
    return 1;
  }
  intro::testing::writeBytes(argv[2], intro::testing::teleDiskAdvanced(normal));
  return 0;
}
