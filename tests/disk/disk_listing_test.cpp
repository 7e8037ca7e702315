#include "disk/disk_listing.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

// An image's comment is lines of text under "comment:", with nothing in it that could act
// on the terminal; what the image marks as bad is its condition.
TEST(DiskListingTest, AnImagesCommentAndConditionAreLinesOfSafeText) {
  DiskSummary s;
  s.path = "ISSUE7.TD0";
  s.kind = "TeleDisk advanced 720K";
  s.comment = "Issue 7, side A\nDumped by \x1b[2J\x82\n";
  s.condition = "missing or marked bad: 2 of its 1440 sectors";
  s.sha256 = "none";
  EXPECT_EQ(formatListing(s),
            "disk:      ISSUE7.TD0\n"
            "kind:      TeleDisk advanced 720K\n"
            "label:     (none)\n"
            "comment:   Issue 7, side A\n"
            "           Dumped by \\x1B[2J\\x82\n"
            "condition: missing or marked bad: 2 of its 1440 sectors\n"
            "sha256:    none\n"
            "magazine:  /\n"
            "files:\n");
}

}  // namespace
}  // namespace intro
