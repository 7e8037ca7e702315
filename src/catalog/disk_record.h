#pragma once
// What the gallery knows of one disk once its worker is done: where it came from, what it
// is, whether it played, and which files were made for it. A worker writes it beside the
// disk's files (recordText) and the next run reads it back (parseRecord) to tell whether
// the disk must be made again.

#include <optional>
#include <string>
#include <string_view>

namespace intro {

struct DiskFiles {
  bool poster = false;     // poster.png, the final screen as `intro --screenshot x.png`
  bool thumbnail = false;  // thumbnail.png, a quarter of it each way, smoothed
  bool gif = false;        // intro.gif
  bool cast = false;       // intro.cast
  bool text = false;       // screen.txt
  bool ans = false;        // screen.ans, with its SAUCE record
  bool xb = false;         // screen.xb, with its SAUCE record
  bool listing = false;    // listing.txt, as `intro --list`
  bool article = false;    // article.asc, the R2.ASC the player plays
};

struct DiskRecord {
  std::string id;       // the disk's folder under disks/, made by us (disk_ids.h)
  std::string source;   // the path it was found at, as the user gave its SOURCE
  std::string sha256;   // 64 hex digits, or empty when it could not be read
  std::string version;  // of the program that made it
  std::string kind;     // as --list tells it ("directory", "FAT12 1.44M, BPB as found", ...)
  std::string label;    // the volume label, printable; may be empty
  bool played = false;
  // Why it did not play, in the intro's words: the report line, then the sentence after
  // it, one per line.
  std::string message;
  std::string module;      // what the main module's header says, one field a line
  std::string screenText;  // the final screen as .txt, for the search
  DiskFiles files;
};

// The record as lines of "name value", every newline and backslash in a value escaped.
std::string recordText(const DiskRecord& record);
// The record of recordText; nothing when the text is not one (truncated, foreign).
std::optional<DiskRecord> parseRecord(std::string_view text);

// The name a grid shows for the disk: its label, else the last part of its source.
std::string displayName(const DiskRecord& record);

// The folder's files, relative to OUT, as the manifest and the pages name them.
namespace disk_file {
inline constexpr std::string_view page = "index.html";
inline constexpr std::string_view poster = "poster.png";
inline constexpr std::string_view thumbnail = "thumbnail.png";
inline constexpr std::string_view gif = "intro.gif";
inline constexpr std::string_view cast = "intro.cast";
inline constexpr std::string_view text = "screen.txt";
inline constexpr std::string_view ans = "screen.ans";
inline constexpr std::string_view xb = "screen.xb";
inline constexpr std::string_view listing = "listing.txt";
inline constexpr std::string_view article = "article.asc";
inline constexpr std::string_view record = "record";
}  // namespace disk_file

// "disks/<id>/<file>".
std::string diskPath(const DiskRecord& record, std::string_view file);

}  // namespace intro
