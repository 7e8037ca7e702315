/*
 * Writes a disk's record as lines of text and reads it back strictly. The two tables of names and
 * member pointers drive both directions, so recordText and parseRecord agree on names and order.
 * Values of the text fields are escaped on the way out so that each takes exactly one line, which
 * lets the parser find a field by its line number. Reading gives a whole record or nothing: a
 * missing, misnamed or reordered line refuses the text.
 */
#include "catalog/disk_record.h"

#include <utility>
#include <vector>

namespace intro {
namespace {

// The form of the file; a record of another form is made again.
constexpr std::string_view kFormLine = "intro-gallery record 1";

std::string escaped(std::string_view value) {
  std::string out;
  for (const char c : value) {
    // The backslash is doubled too; otherwise the \n inside a value such as C:\new would read back
    // as a newline.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    // Steps onto the character after the backslash; a value ending in a lone backslash is refused.
    if (++i == value.size()) return std::nullopt;
    if (value[i] == 'n') {
      out += '\n';
    } else if (value[i] == '\\') {
      out += '\\';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Every field once, in this order, so that the text of a record is always the same.
struct TextField {
  std::string_view name;
  std::string DiskRecord::*member;
};
// A new row changes the line count, so records written before it no longer parse.
constexpr TextField kTextFields[] = {
    {"id", &DiskRecord::id},           {"source", &DiskRecord::source},
    {"sha256", &DiskRecord::sha256},   {"version", &DiskRecord::version},
    {"kind", &DiskRecord::kind},       {"label", &DiskRecord::label},
    {"message", &DiskRecord::message}, {"module", &DiskRecord::module},
    {"text", &DiskRecord::screenText},
};
struct FileField {
  std::string_view name;
  bool DiskFiles::*member;
};
// A new row here leaves the line count alone: older records still parse, with the new flag false.
constexpr FileField kFileFields[] = {
    {"poster", &DiskFiles::poster},   {"thumbnail", &DiskFiles::thumbnail},
    {"gif", &DiskFiles::gif},         {"cast", &DiskFiles::cast},
    {"txt", &DiskFiles::text},        {"ans", &DiskFiles::ans},
    {"xb", &DiskFiles::xb},           {"listing", &DiskFiles::listing},
    {"article", &DiskFiles::article},
};

}  // namespace

std::string recordText(const DiskRecord& record) {
  std::string out = std::string(kFormLine) + "\n";
  for (const TextField& field : kTextFields) {
    out += std::string(field.name) + " " + escaped(record.*field.member) + "\n";
  }
  out += std::string("played ") + (record.played ? "yes" : "no") + "\n";
  std::string files;
  for (const FileField& field : kFileFields) {
    if (!(record.files.*field.member)) continue;
    if (!files.empty()) files += ' ';
    files += field.name;
  }
  out += "files " + files + "\n";
  out += "end\n";
  return out;
}

std::optional<DiskRecord> parseRecord(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A record ends in a newline; one cut short is no record.
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // The form line, nine text fields, then played, files and end make 13 lines, so the indexes used
  // below are in range.
  const std::size_t expected = 1 + std::size(kTextFields) + 3;
  if (lines.size() != expected || lines.front() != kFormLine || lines.back() != "end") {
    return std::nullopt;
  }
  const auto valueOf = [&](std::size_t index,
                           std::string_view name) -> std::optional<std::string_view> {
    const std::string_view line = lines[index];
    // The length is tested first, as line[name.size()] would otherwise read past a short line. An
    // empty value still has its space: "label " gives an empty label.
    if (line.size() < name.size() + 1 || line.substr(0, name.size()) != name ||
        line[name.size()] != ' ') {
      return std::nullopt;
    }
    return line.substr(name.size() + 1);
  };
  DiskRecord record;
  std::size_t index = 1;
  for (const TextField& field : kTextFields) {
    const auto raw = valueOf(index++, field.name);
    if (!raw) return std::nullopt;
    auto value = unescaped(*raw);
    if (!value) return std::nullopt;
    record.*field.member = std::move(*value);
  }
  const auto played = valueOf(index++, "played");
  if (!played || (*played != "yes" && *played != "no")) return std::nullopt;
  record.played = *played == "yes";
  auto files = valueOf(index, "files");
  if (!files) return std::nullopt;
  // For "poster gif" the space is at 6: poster is matched, 7 characters go, and gif is left for
  // the next turn.
  while (!files->empty()) {
    const std::size_t space = files->find(' ');
    const std::string_view name = files->substr(0, space);
    bool known = false;
    for (const FileField& field : kFileFields) {
      if (field.name == name) {
        record.files.*field.member = true;
        known = true;
      }
    }
    if (!known) return std::nullopt;
    // Without a space the rest is dropped whole, since npos + 1 would wrap to 0 and the loop would
    // not end.
    files->remove_prefix(space == std::string_view::npos ? files->size() : space + 1);
  }
  return record;
}

std::string displayName(const DiskRecord& record) {
  if (!record.label.empty()) return record.label;
  // Trailing slashes go first, or /disks/a12/ would give an empty name in place of a12.
  std::string_view source = record.source;
  while (source.size() > 1 && source.back() == '/') source.remove_suffix(1);
  const std::size_t slash = source.rfind('/');
  return std::string(slash == std::string_view::npos ? source : source.substr(slash + 1));
}

std::string diskPath(const DiskRecord& record, std::string_view file) {
  return "disks/" + record.id + "/" + std::string(file);
}

}  // namespace intro
