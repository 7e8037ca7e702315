/*
 * Supplies two lists for the tests to cross: inputs, and compressors with the method number and
 * flags that label their output. A test packs a sample through a variant and builds the ZIP member
 * from the pair, so it needs no knowledge of the method itself. The generated inputs come from
 * fixed seeds and are the same on every run, while the article is read from the sample disk.
 */
#pragma once
// What the PKZIP 1 fixtures hold, and each way of compressing it: the data are made
// to reach the corners of each method (a Shrink table that fills and is cleared, copies
// of the longest length, the byte 144 that Reduce escapes, every byte value).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk/zip_directory.h"
#include "pkzip1_encoders.h"
#include "support/temp_dir.h"

namespace intro::testing {

struct Sample {
  std::string name;  // a DOS name, the member's
  std::vector<std::uint8_t> data;
};

// The last word is cut short where needed, so the result has exactly `size` bytes.
inline std::vector<std::uint8_t> wordsText(std::size_t size, std::uint32_t seed) {
  static const char* words[] = {"de ",    "het ",    "diskette ", "magazine ", "een ",
                                "intro ", "muziek ", "van ",      "\r\n",      "spel ",
                                "PC ",    "nieuw ",  "rubriek ",  "lezers ",   "1993 "};
  std::vector<std::uint8_t> out;
  while (out.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const char* w = words[(seed >> 16) % 15];
    for (; *w != 0 && out.size() < size; ++w) out.push_back(static_cast<std::uint8_t>(*w));
  }
  return out;
}

inline std::vector<std::uint8_t> noisyBinary(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  while (out.size() < size) {
    seed = seed * 1103515245u + 12345u;
    // Distances run from 1 to 5000, so some copies lie beyond a 4K window but within an 8K one.
    const std::size_t back = (seed >> 8) % 5000 + 1;
    if ((seed >> 28) < 6 && out.size() > back) {
      // Copies are 2 to 301 bytes long, taken one at a time from the growing output, so a distance
      // shorter than the length repeats what was just written.
      for (std::size_t i = 0, n = (seed >> 4) % 300 + 2; i < n && out.size() < size; ++i) {
        out.push_back(out[out.size() - back]);
      }
    } else {
      out.push_back((seed >> 24) % 3 == 0 ? 144 : static_cast<std::uint8_t>(seed >> 16));
    }
  }
  return out;
}

inline std::vector<Sample> pkzip1Samples() {
  std::vector<Sample> samples;
  samples.push_back({"R2.ASC", {}});
  const std::string article = slurp(std::string(INTRO_SAMPLE_DISK) + "/R2.ASC");
  samples.back().data.assign(article.begin(), article.end());
  samples.push_back({"WORDS.TXT", wordsText(150000, 7)});
  samples.push_back({"MAIN.TBC", noisyBinary(40000, 3)});
  samples.push_back({"ZEROS.BIN", std::vector<std::uint8_t>(70000, 0)});
  std::vector<std::uint8_t> every;
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<std::uint8_t>(b));
  }
  samples.push_back({"EVERY.BIN", every});
  samples.push_back({"EMPTY.TXT", {}});
  return samples;
}

struct Pkzip1Variant {
  std::string name;  // also the fixture's file name
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)> compress;
};

inline std::vector<Pkzip1Variant> pkzip1Variants() {
  std::vector<Pkzip1Variant> v;
  v.push_back({"shrunk", 1, 0, [](auto d) { return shrinkBytes(d); }});
  for (int factor = 1; factor <= 4; ++factor) {
    // Factors 1 to 4 are methods 2 to 5, hence the plus one. The lambda keeps its own copy of
    // `factor` because it outlives the loop.
    v.push_back({"reduced-" + std::to_string(factor), static_cast<std::uint16_t>(factor + 1), 0,
                 [factor](auto d) {
                   return reduceBytes(d, {factor, 32});
                 }});
  }
  v.push_back({"reduced-small-sets", 3, 0, [](auto d) { return reduceBytes(d, {2, 5}); }});
  v.push_back({"reduced-no-sets", 5, 0, [](auto d) { return reduceBytes(d, {4, 0}); }});
  for (const bool big : {false, true}) {
    for (const bool literal : {false, true}) {
      const ImplodeOptions o{big, literal};
      // The flags must come from the same options the lambda captures: 8K with three trees is
      // "imploded-8k-3" with flags 2 | 4 = 6.
      v.push_back({std::string("imploded-") + (big ? "8k" : "4k") + (literal ? "-3" : "-2"), 6,
                   o.flags(), [o](auto d) { return implodeBytes(d, o); }});
    }
  }
  return v;
}

}  // namespace intro::testing
