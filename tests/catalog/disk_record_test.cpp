/*
 * Pins down the text form of a DiskRecord from both sides: what recordText writes, parseRecord
 * must give back field by field, and text that strays from that form must be refused as a whole.
 * One filled record serves both tests, first as it is and then with its text damaged in one place
 * a case. The last test covers displayName, with records that have just a label and a source.
 */
#include "catalog/disk_record.h"

#include <gtest/gtest.h>

#include <string>

namespace intro {
namespace {

DiskRecord sampleRecord() {
  DiskRecord r;
  r.id = "0123456789abcdef";
  r.source = "shelf/nr 7\\back.zip";
  r.sha256 = std::string(64, 'a');
  r.version = "1.0.0";
  r.kind = "ZIP";
  // A backslash and an n, not a newline: unescaping must not turn this pair into a line break.
  r.label = "KOR\\n";
  r.played = false;
  // A real newline inside and a written backslash-n at the end, so mixing up the two shows.
  r.message = "Error 53  at pgm-ctr = 1234\nthe file is missing\\n";
  r.module = "magic \"rz\"\nresult: fit";
  r.screenText = "line one\n\nline three\n";
  r.files.poster = r.files.xb = r.files.article = true;
  return r;
}

TEST(DiskRecordTest, EveryFieldComesBackFromItsText) {
  const DiskRecord r = sampleRecord();
  const std::optional<DiskRecord> back = parseRecord(recordText(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, r.id);
  EXPECT_EQ(back->source, r.source);
  EXPECT_EQ(back->sha256, r.sha256);
  EXPECT_EQ(back->version, r.version);
  EXPECT_EQ(back->kind, r.kind);
  EXPECT_EQ(back->label, r.label);
  EXPECT_EQ(back->played, r.played);
  EXPECT_EQ(back->message, r.message);
  EXPECT_EQ(back->module, r.module);
  EXPECT_EQ(back->screenText, r.screenText);
  EXPECT_TRUE(back->files.poster && back->files.xb && back->files.article);
  EXPECT_FALSE(back->files.gif || back->files.cast || back->files.text || back->files.ans ||
               back->files.listing || back->files.thumbnail);
  EXPECT_EQ(recordText(*back), recordText(r));
}

TEST(DiskRecordTest, TextThatIsNoWholeRecordIsRefused) {
  const std::string whole = recordText(sampleRecord());
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut before its end", whole.substr(0, whole.size() - 4)},
      {"without its last newline", whole.substr(0, whole.size() - 1)},
      {"another form", "intro-gallery record 2" + whole.substr(whole.find('\n'))},
      {"a line more", whole + "extra\n"},
      {"an unknown file",
       [&] {
         std::string t = whole;
         // If the searched text is missing, replace throws std::out_of_range, so a changed text
         // form cannot slip through this case.
         t.replace(t.find("files "), 6, "files movie ");
         return t;
       }()},
      {"a broken escape",
       [&] {
         std::string t = whole;
         t.replace(t.find("kind ZIP"), 8, "kind ZIP\\");
         return t;
       }()},
      {"played neither yes nor no",
       [&] {
         std::string t = whole;
         t.replace(t.find("played no"), 9, "played maybe");
         return t;
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parseRecord(c.text)) << c.what;
  }
}

TEST(DiskRecordTest, TheGridNamesADiskByItsLabelElseItsSourcesLastPart) {
  const struct {
    const char* label;
    const char* source;
    const char* shown;
  } cases[] = {
      {"KOR 7", "shelf/a.img", "KOR 7"},
      {"", "shelf/a.img", "a.img"},
      {"", "shelf/disk7/", "disk7"},
      {"", "a.zip", "a.zip"},
  };
  // A trailing slash does not leave the name empty: shelf/disk7/ gives disk7.
  for (const auto& c : cases) {
    DiskRecord r;
    r.label = c.label;
    r.source = c.source;
    EXPECT_EQ(displayName(r), c.shown) << c.source;
  }
}

}  // namespace
}  // namespace intro
