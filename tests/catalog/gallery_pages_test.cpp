/*
 * Checks the texts the gallery is made of, and the small helpers around them. The page tests build
 * DiskRecords by hand and search the returned HTML for pieces that must or must not be there,
 * while the manifest and the search index are compared whole. The other tests run tables through
 * the escapes, the progress line and the command line, and work out a thumbnail's pixels by hand.
 */
#include "catalog/gallery_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/gallery_options.h"
#include "catalog/progress_line.h"
#include "catalog/thumbnail.h"
#include "render/palette.h"

namespace intro {
namespace {

// A disk whose every name is markup, as a hostile disk would bring it.
DiskRecord hostileRecord() {
  DiskRecord r;
  r.id = "0123456789abcdef";
  r.source = "shelf/<img src=x onerror=alert(1)>.zip";
  r.sha256 = std::string(64, 'f');
  r.kind = "ZIP";
  r.label = "<script>alert('label')</script>";
  r.played = false;
  r.message = "Error 53 <b>\nthe file & \"its\" reason";
  r.screenText = "<i>screen</i>\n";
  r.module = "<module>";
  r.files.poster = r.files.thumbnail = r.files.text = r.files.listing = r.files.article = true;
  return r;
}

TEST(GalleryPagesTest, NothingFromADiskBecomesMarkup) {
  const DiskRecord r = hostileRecord();
  const std::vector<DiskRecord> records = {r};
  const std::string pages[] = {indexPage(records, Player::present),
                               diskPage(r, "<listing>", Player::present)};
  for (const std::string& page : pages) {
    for (const char* markup :
         {"<script>alert", "<img src=x", "<b>", "<i>", "<module>", "<listing>"}) {
      EXPECT_EQ(page.find(markup), std::string::npos) << markup << " in\n" << page;
    }
    EXPECT_NE(page.find("require-trusted-types-for 'script'"), std::string::npos);
    // The only scripts are the site's own file.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
  }
  // The absence checks would also hold for a page that dropped the label; the next two show that
  // the text is still there, escaped.
  EXPECT_NE(pages[0].find("&lt;script&gt;alert(&#39;label&#39;)&lt;/script&gt;"),
            std::string::npos);
  // The message is split at its newline: the part after it stands in a paragraph of its own,
  // without "Error 53" before it.
  EXPECT_NE(pages[1].find("<p>the file &amp; &quot;its&quot; reason</p>"), std::string::npos);
}

TEST(GalleryPagesTest, JsonAndHtmlEscapes) {
  // Some literals are written in pieces because a hex escape takes in each hex digit after it:
  // "\xff7" would be read as one escape.
  const struct {
    const char* text;
    const char* json;
    const char* html;
  } cases[] = {
      {"plain", "\"plain\"", "plain"},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "a&quot;b\\c"},
      {"line\nnext\t", "\"line\\nnext\\u0009\"", "line\nnext\t"},
      {"</script>", "\"\\u003c/script>\"", "&lt;/script&gt;"},
      {"Tom & 'Jerry'", "\"Tom & 'Jerry'\"", "Tom &amp; &#39;Jerry&#39;"},
      {"één", "\"één\"", "één"},
      {"nr\xff"
       "7",
       "\"nr\xEF\xBF\xBD"
       "7\"",
       "nr\xEF\xBF\xBD"
       "7"},
      {"cut \xC3", "\"cut \xEF\xBF\xBD\"", "cut \xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\"",
       "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"emoji \xF0\x9F\x98\x80", "\"emoji \xF0\x9F\x98\x80\"", "emoji \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonText(c.text), c.json) << c.text;
    EXPECT_EQ(htmlText(c.text), c.html) << c.text;
  }
}

TEST(GalleryPagesTest, TheManifestNamesOnlyTheFilesMade) {
  DiskRecord played;
  played.id = "aaaaaaaaaaaaaaaa";
  played.source = "a.img";
  played.sha256 = std::string(64, 'a');
  played.kind = "FAT12 1.44M, BPB as found";
  played.label = "KOR 7";
  played.played = true;
  // Sets nine flags, the article's too, yet the manifest lists eight files beside the page: the
  // article is not among them.
  played.files = {true, true, true, true, true, true, true, true, true};
  DiskRecord failed;
  failed.id = "unread-1";
  failed.source = "b.zip";
  failed.kind = "not played";
  failed.message = "cannot play b.zip: it is no directory";
  const std::vector<DiskRecord> records = {played, failed};
  // The failed disk has no flag set and still gets its page entry; its digest and label come out
  // as empty strings and are not left out.
  EXPECT_EQ(manifestJson(records),
            "[\n"
            "  {\"source\": \"a.img\", \"sha256\": \"" +
                std::string(64, 'a') +
                "\", \"kind\": \"FAT12 1.44M, BPB as found\", \"label\": \"KOR 7\", "
                "\"status\": \"played\", \"message\": \"\",\n"
                "   \"files\": {\"page\": \"disks/aaaaaaaaaaaaaaaa/index.html\", "
                "\"poster\": \"disks/aaaaaaaaaaaaaaaa/poster.png\", "
                "\"thumbnail\": \"disks/aaaaaaaaaaaaaaaa/thumbnail.png\", "
                "\"gif\": \"disks/aaaaaaaaaaaaaaaa/intro.gif\", "
                "\"cast\": \"disks/aaaaaaaaaaaaaaaa/intro.cast\", "
                "\"text\": \"disks/aaaaaaaaaaaaaaaa/screen.txt\", "
                "\"ans\": \"disks/aaaaaaaaaaaaaaaa/screen.ans\", "
                "\"xb\": \"disks/aaaaaaaaaaaaaaaa/screen.xb\", "
                "\"listing\": \"disks/aaaaaaaaaaaaaaaa/listing.txt\"}},\n"
                "  {\"source\": \"b.zip\", \"sha256\": \"\", \"kind\": \"not played\", "
                "\"label\": \"\", \"status\": \"failed\", "
                "\"message\": \"cannot play b.zip: it is no directory\",\n"
                "   \"files\": {\"page\": \"disks/unread-1/index.html\"}}\n"
                "]\n");
  EXPECT_EQ(manifestJson({}), "[]\n");
}

TEST(GalleryPagesTest, EachPageHasItsTitleDescriptionAndPreviewPicture) {
  DiskRecord r = hostileRecord();
  const std::string name = "&lt;script&gt;alert(&#39;label&#39;)&lt;/script&gt;";
  std::string page = diskPage(r, "", Player::present);
  // The last element is spelled std::string so that the braced list has one element type; a bare
  // literal among strings would not compile.
  for (const std::string& line :
       {"<title>" + name + " (failed)</title>",
        "<meta property=\"og:title\" content=\"" + name + " (failed)\">",
        "<meta name=\"description\" content=\"The title screen of the disk " + name +
            ", failed.\">",
        "<meta property=\"og:description\" content=\"The title screen of the disk " + name +
            ", failed.\">",
        std::string("<meta property=\"og:image\" content=\"poster.png\">")}) {
    EXPECT_NE(page.find(line), std::string::npos) << line << " not in\n" << page;
  }
  r.files.poster = false;
  EXPECT_EQ(diskPage(r, "", Player::present).find("og:image"), std::string::npos);
  const std::vector<DiskRecord> records = {r};
  page = indexPage(records, Player::present);
  EXPECT_NE(page.find("<meta property=\"og:title\" content=\"Gallery of 1 disks\">"),
            std::string::npos);
  EXPECT_EQ(page.find("og:image"), std::string::npos);
}

TEST(GalleryPagesTest, ThePlayButtonIsOfferedOnlyWithThePlayerAndAnArticle) {
  DiskRecord r = hostileRecord();
  // Two paths with different starting points: the player is found from the disk's page, two
  // folders down, but the article is named as seen from the player's own folder. The ampersands
  // are escaped because the address stands in an attribute.
  const std::string button =
      "data-player=\"../../player/index.html?article=../disks/0123456789abcdef/article.asc"
      "&amp;embed=1&amp;poster=0\"";
  EXPECT_NE(diskPage(r, "", Player::present).find(button), std::string::npos);
  EXPECT_EQ(diskPage(r, "", Player::absent).find("id=\"play\""), std::string::npos);
  EXPECT_NE(diskPage(r, "", Player::absent).find("--site"), std::string::npos);
  r.files.article = false;
  EXPECT_EQ(diskPage(r, "", Player::present).find("id=\"play\""), std::string::npos);
}

TEST(GalleryPagesTest, TheSearchIndexHoldsTheLabelAndTheScreenInLowerCase) {
  DiskRecord r;
  r.id = "x";
  r.label = "KOR Nr. 7";
  r.screenText = "Beste LEDEN\n";
  const std::vector<DiskRecord> records = {r};
  // A newline joins the label and the screen, so the last word of one and the first of the other
  // do not run together.
  EXPECT_EQ(searchIndexJson(records),
            "[\n{\"id\": \"x\", \"text\": \"kor nr. 7\\nbeste leden\\n\"}\n]\n");
}

// The rate is disks done by seconds, and the time left is the remaining disks by that rate: 12 of
// 40 in 1.5 s is 8.0 a second, and 28 / 8.0 = 3.5 shows as 4 s. With no time passed there is no
// rate to divide by, so both are left out, as in 3/10 after 0 s. Failures are named when there are
// some.
TEST(ProgressLineTest, RateTimeLeftAndFailures) {
  const struct {
    Progress progress;
    const char* line;
  } cases[] = {
      {{0, 40, 0, 0}, "0/40 disks"},
      {{10, 40, 0, 2.0}, "10/40 disks, 5.0 a second, 6 s left"},
      {{12, 40, 2, 1.5}, "12/40 disks, 8.0 a second, 4 s left, 2 failed"},
      {{40, 40, 1, 4.0}, "40/40 disks, 10.0 a second, 0 s left, 1 failed"},
      {{3, 10, 0, 0}, "3/10 disks"},
  };
  for (const auto& c : cases) EXPECT_EQ(progressLine(c.progress), c.line);
}

TEST(ThumbnailTest, EachPixelIsTheRoundedMeanOfItsFourByFour) {
  IndexedImage image;
  image.width = 8;
  image.height = 4;
  image.pixels.assign(32, 0);
  // The right block: half white (15), half black.
  for (int y = 0; y < 4; ++y) {
    for (int x = 4; x < 6; ++x) image.pixels[static_cast<std::size_t>(y) * 8 + x] = 15;
  }
  // Eight by four pixels make two blocks of sixteen, so the result is 2 by 1; the left block stays
  // colour 0.
  const RgbImage thumb = thumbnailOf(image);
  ASSERT_EQ(thumb.width, 2);
  ASSERT_EQ(thumb.height, 1);
  const Rgb white = vgaColor(15);
  // Eight of the sixteen pixels are white, and adding 8 before dividing by 16 rounds to nearest: a
  // channel of 255 gives 2048 / 16 = 128, where cutting off would give 127.
  EXPECT_EQ(thumb.pixels,
            (std::vector<std::uint8_t>{0, 0, 0, static_cast<std::uint8_t>((white.r * 8 + 8) / 16),
                                       static_cast<std::uint8_t>((white.g * 8 + 8) / 16),
                                       static_cast<std::uint8_t>((white.b * 8 + 8) / 16)}));
  // The poster's size gives the grid's 180x100.
  IndexedImage poster;
  // Width and height keep their defaults here, so the test also fails if the default size stops
  // being four times 180 by 100.
  poster.pixels.assign(static_cast<std::size_t>(poster.width) * poster.height, 1);
  const RgbImage grid = thumbnailOf(poster);
  EXPECT_EQ(grid.width, 180);
  EXPECT_EQ(grid.height, 100);
  const Rgb blue = vgaColor(1);
  EXPECT_EQ(grid.pixels[0], blue.r);
  EXPECT_EQ(grid.pixels[2], blue.b);
}

// A word after -- is a source even when it starts with a dash, so -odd counts as one. An unknown
// option is reported ahead of a missing -o: -x alone gives "unknown option -x".
TEST(GalleryOptionsTest, TheCommandLine) {
  const struct {
    std::vector<std::string> args;
    const char* refusal;  // "" when taken
    unsigned workers;     // 0: the default
    const char* out;
    std::size_t sources;
  } cases[] = {
      {{"-o", "out", "shelf"}, "", 0, "out", 1},
      {{"-j4", "-oout", "a", "b"}, "", 4, "out", 2},
      {{"-j", "2", "--output=out", "--", "-odd"}, "", 2, "out", 1},
      {{"--jobs", "3", "-o", "out", "a"}, "", 3, "out", 1},
      {{"shelf"}, "-o OUT is missing: where should the gallery go?", 0, "", 0},
      {{"-o", "out"}, "no SOURCE: name the disks or folders of disks", 0, "", 0},
      {{"-j", "0", "-o", "out", "a"}, "-j: 0 is no number of 1 or more", 0, "", 0},
      {{"-j", "many", "-o", "out", "a"}, "-j: many is no number of 1 or more", 0, "", 0},
      {{"-o"}, "-o needs OUT", 0, "", 0},
      {{"--colour", "-o", "out", "a"}, "unknown option --colour", 0, "", 0},
      {{"-x"}, "unknown option -x", 0, "", 0},
      {{"--help=yes"}, "--help takes no value", 0, "", 0},
      {{"--disk-memory", "8", "-o", "o", "a"},
       "--disk-memory: 8 is no number of 16 or more",
       0,
       "",
       0},
  };
  for (const auto& c : cases) {
    const Result<GalleryOptions> parsed = parseGalleryArguments(c.args);
    const std::string refusal = parsed ? "" : parsed.failure().what;
    EXPECT_EQ(refusal, c.refusal) << c.args.front();
    // A refused command line has no options to look at, so the other columns of its row are not
    // compared.
    if (!parsed) continue;
    EXPECT_EQ(parsed->workers.value_or(0), c.workers);
    EXPECT_EQ(parsed->out, c.out);
    EXPECT_EQ(parsed->sources.size(), c.sources);
  }
  // Asking for help lifts the need for -o and a SOURCE, whose absence the table shows as refusals.
  ASSERT_TRUE(parseGalleryArguments({"--help"}));
  EXPECT_TRUE(parseGalleryArguments({"--help"})->help);
  // Every option is in the help.
  for (const char* option :
       {"--jobs", "--output", "--site", "--disk-seconds", "--disk-memory", "--help", "--version"}) {
    EXPECT_NE(galleryHelpText().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace intro
