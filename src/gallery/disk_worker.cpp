/*
 * Makes one disk's gallery files in a fixed order and notes in a DiskRecord what was made.
 * makeDiskFiles opens the disk, writes its listing and runs the intro on a Fanout, which passes
 * each frame to the GIF and the cast and keeps the last final screen. The still pictures are
 * derived from that screen, and the article and the module report follow. A flag in record.files
 * is set only once its file is written. A disk that will not open or play still yields a record,
 * while trouble in writing a gallery file returns a Failure.
 */
#include "gallery/disk_worker.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "capture/asciicast_output.h"
#include "capture/font_files.h"
#include "capture/gif_recording.h"
#include "capture/png_output.h"
#include "capture/screenshot.h"
#include "catalog/thumbnail.h"
#include "disk_source/disk_source.h"
#include "formats/sauce.h"
#include "gallery/gallery_files.h"
#include "host/error_context.h"
#include "host/module_exec.h"
#include "host/posix_file_system.h"
#include "runtime/fatal_report.h"
#include "runtime/runtime.h"
#include "setup/environment.h"
#include "setup/terminal_profile.h"
#include "steps/program_sequence.h"
#include "tools/module_tool.h"

namespace intro {
namespace {

// What the intro reads of the article and the module header is far less; these bound
// what a hostile disk can make the worker hold.
constexpr std::size_t kArticleLimit = 1 << 20;
// moduleReport refuses a file past this limit, whereas an article past its own limit is cut.
constexpr std::size_t kModuleLimit = 16 << 20;

// The last final frame, for the screenshots made of it.
class FinalScreen final : public Display {
 public:
  void present(const TextScreen& screen, FrameKind kind) override {
    // A copy, so the screen outlives the frame it came with. Without a final frame last_ stays
    // empty and no stills are made.
    if (kind == FrameKind::final) last_ = screen;
  }
  const std::optional<TextScreen>& last() const { return last_; }

 private:
  std::optional<TextScreen> last_;
};

// Every frame to each file, as the output stack of a headless run sends them.
class Fanout final : public Display {
 public:
  // The files are borrowed: they must outlive this display, and the caller finishes them.
  explicit Fanout(std::vector<OutputFile*> files) : files_(std::move(files)) {}
  void present(const TextScreen& screen, FrameKind kind) override {
    final_.present(screen, kind);
    for (OutputFile* file : files_) file->frame(screen, kind);
  }
  const std::optional<TextScreen>& finalScreen() const { return final_.last(); }

 private:
  FinalScreen final_;
  std::vector<OutputFile*> files_;
};

std::optional<std::string> noEnvironment(std::string_view) {
  return std::nullopt;
}

// Up to `limit` bytes of `name` on the disk; nothing when it cannot be read.
std::optional<std::string> readDiskFile(FileSystem& files, std::string_view name,
                                        std::size_t limit) {
  FileSystem::OpenResult opened = files.openForReading(name);
  if (!opened.file) return std::nullopt;
  std::string bytes;
  std::vector<std::uint8_t> piece(16 * 1024);
  // Each round adds at most 16 KiB, so the text can pass the limit by less than one piece before
  // it is cut back below.
  while (bytes.size() < limit) {
    const InputFile::ReadResult got = opened.file->read(piece);
    // A failure midway gives nothing at all, not the part read so far.
    if (got.failure) return std::nullopt;
    if (got.bytes == 0) break;
    bytes.append(reinterpret_cast<const char*>(piece.data()), got.bytes);
  }
  if (bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

// What `intro-module inspect` says of the disk's MAIN.TBC.
std::string moduleReport(FileSystem& files, const ModuleHost& host) {
  // One byte more than the limit is asked for, so that a file of exactly 16777216 bytes, which is
  // inspected, can be told from a larger one, which is not.
  const std::optional<std::string> read = readDiskFile(files, "MAIN.TBC", kModuleLimit + 1);
  if (!read) return "MAIN.TBC cannot be read";
  // The inspection needs the whole file; past the limit a worker would hold too much.
  if (read->size() > kModuleLimit) {
    return "MAIN.TBC is larger than the " + std::to_string(kModuleLimit >> 20) +
           " MiB the gallery inspects";
  }
  // A view into the string held by read, so it is valid only as long as read is.
  const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(read->data()),
                                           read->size());
  const std::optional<ModuleHeader> header = ModuleHeader::parse(file);
  bool startable = false;
  if (header && file.size() > kModuleHeaderSize) {
    const std::span<const std::uint8_t> code = file.subspan(kModuleHeaderSize);
    // The header may claim more code than the file holds, and first() must not go past the end of
    // the span. A codeSize of 5000 with 3000 bytes after the header gives 3000.
    startable = isStartableCode(code.first(std::min<std::size_t>(header->codeSize, code.size())));
  }
  return tool::inspectModule(file, host, startable).report;
}

// The first symbolic link among the files of a folder disk, which the run would follow
// to wherever it leads: a collection's folder must not show what lies outside it.
std::optional<std::string> linkIn(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_symlink(error)) return entry.path().filename().string();
  }
  return std::nullopt;
}

// The SAUCE title the intro gives: the last part of the path as given.
SauceFields sauceFieldsOf(const std::string& given) {
  std::filesystem::path path = std::filesystem::path(given).lexically_normal();
  // A path ending in a slash has no file name, so its parent is taken: /a/disk1/ becomes /a/disk1,
  // and the title is disk1.
  if (!path.has_filename()) path = path.parent_path();
  return SauceFields{.title = path.filename().string(), .author = {}, .group = {}};
}

Result<std::string> encodeThumbnail(const RgbImage& image) {
  return encodeRgbPng(image.width, image.height, image.pixels);
}

}  // namespace

// A Failure leaves the files written so far in job.folder, without a finished record among them.
Result<DiskRecord> makeDiskFiles(const DiskJob& job) {
  DiskRecord record;
  record.id = job.id;
  record.source = job.source;
  record.sha256 = job.sha256;
  record.version = job.version;
  const auto in = [&](std::string_view file) { return job.folder + "/" + std::string(file); };
  // Writes the record as it stands at the call, so each field must be set before this is called.
  const auto finishRecord = [&]() -> Result<DiskRecord> {
    if (Result<void> written = writeWholeFile(in(disk_file::record), recordText(record));
        !written) {
      return written.failure();
    }
    return record;
  };

  // The worker is a process of its own: a directory is entered as the intro enters it.
  if (std::error_code failed; std::filesystem::is_directory(job.path, failed)) {
    if (const std::optional<std::string> link = linkIn(job.path)) {
      record.kind = "directory";
      record.message = "not played: " + printableName(*link) + " in " + printableName(job.source) +
                       " is a symbolic link, and the gallery follows none";
      return finishRecord();
    }
  }
  Result<std::unique_ptr<OpenedDisk>> opened = OpenedDisk::open(job.path);
  if (!opened) {
    // A disk that cannot be opened is a result to record, not a failure of the worker, so the
    // reason becomes the message.
    record.kind = "not played";
    record.message = opened.failure().what;
    return finishRecord();
  }
  // opened keeps the ownership; disk, and files further down, are references into it.
  OpenedDisk& disk = **opened;
  const DiskSummary summary = disk.summary();
  record.kind = summary.kind;
  record.label = printableName(summary.label);
  if (Result<void> listed = writeWholeFile(in(disk_file::listing), disk.listing()); !listed) {
    return listed.failure();
  }
  record.files.listing = true;

  // Loaded before the run because the GIF recorder needs it from the start; the poster and the
  // thumbnail use the same font.
  const Result<CodePageFont> font = loadScreenshotFont(std::nullopt);
  if (!font) return Failure{"cannot load the screenshots' font: " + font.failure().what};
  const EnvLookup env = noEnvironment;
  const TerminalProfile profile = terminalProfile(std::nullopt, std::nullopt);
  const DisplayKind kind = chooseDisplayKind(std::nullopt, env, false, profile);
  const ColorDepth depth = fileColorDepth(kind, std::nullopt);
  TerminalCaps caps;
  // Two depths are in use: depth colours the GIF and the pictures, while this one goes with the
  // terminal capabilities given to the cast and the starter.
  caps.depth = frameColorDepth(kind, true, std::nullopt, env, profile);
  caps.backColorErase = profile.backColorErase;

  // The run and both recorders share this clock, so frame times follow the intro's time and not
  // how long the worker takes. It is declared before them because seconds refers to it.
  VirtualClock clock;
  const SecondsSource seconds = [&clock] { return clock.seconds(); };
  GifRecorder gif(in(disk_file::gif), *font, depth, seconds);
  AsciicastOutput cast(in(disk_file::cast), AsciicastHeader{}, seconds, caps);
  Fanout display({&gif, &cast});
  Runtime rt(defaultStartUp(kind), clock, display);
  FileSystem& files = disk;
  ExecModuleStarter starter(StartMode::checkOnly, nullptr, caps, [] { return true; });
  IntroPorts ports{files, starter, equipmentByte(kind)};
  const IntroOutcome outcome = runIntro(rt, ports);
  // Both recordings are finished before they are asked for a failure, so an error met while
  // finishing is seen too. A run that ended in a fatal error keeps its recordings as well.
  gif.finish();
  cast.finish();
  for (const OutputFile* file : std::initializer_list<const OutputFile*>{&gif, &cast}) {
    if (file->failure()) return *file->failure();
  }
  record.files.gif = record.files.cast = true;
  record.played = outcome.end != IntroOutcome::End::fatalError;
  if (!record.played) {
    // The report comes first and the explanation after the newline: gallery_main.cpp prints the
    // message only up to its first newline.
    record.message =
        fatalErrorReportLine(outcome.error) + "\n" + disk.explain(outcome.error, starter.host());
  }

  // Without a final frame the stills are left out, and the article and the module report are still
  // made.
  if (const std::optional<TextScreen>& screen = display.finalScreen()) {
    const SauceFields sauce = sauceFieldsOf(job.path);
    const ScreenshotStyle style{.depth = depth, .font = &*font, .sauce = nullptr};
    // Points at sauce, which must live as long as this style. Only the ANSI and XBin shots use it.
    const ScreenshotStyle withSauce{.depth = depth, .font = &*font, .sauce = &sauce};
    struct Shot {
      ScreenshotFormat format;
      const ScreenshotStyle* style;
      std::string_view file;
      // Names the flag in DiskFiles that belongs to this file, so one loop can write each format
      // and set the right flag.
      bool DiskFiles::*made;
    };
    const Shot shots[] = {
        {ScreenshotFormat::png, &style, disk_file::poster, &DiskFiles::poster},
        {ScreenshotFormat::text, &style, disk_file::text, &DiskFiles::text},
        {ScreenshotFormat::ansi, &withSauce, disk_file::ans, &DiskFiles::ans},
        {ScreenshotFormat::xbin, &withSauce, disk_file::xb, &DiskFiles::xb},
    };
    for (const Shot& shot : shots) {
      const Result<std::string> bytes = screenshotBytes(*screen, shot.format, *shot.style);
      if (!bytes) return bytes.failure();
      if (Result<void> w = writeWholeFile(in(shot.file), *bytes); !w) return w.failure();
      record.files.*shot.made = true;
      if (shot.format == ScreenshotFormat::text) record.screenText = *bytes;
    }
    // Drawn anew from the screen, not read back from the poster.
    const Result<std::string> thumbnail =
        encodeThumbnail(thumbnailOf(rasterizeVga(*screen, *font, depth)));
    if (!thumbnail) return thumbnail.failure();
    if (Result<void> w = writeWholeFile(in(disk_file::thumbnail), *thumbnail); !w) {
      return w.failure();
    }
    record.files.thumbnail = true;
  }
  // A disk without a readable R2.ASC gets no article file, and the job goes on.
  if (const std::optional<std::string> article = readDiskFile(files, "R2.ASC", kArticleLimit)) {
    if (Result<void> w = writeWholeFile(in(disk_file::article), *article); !w) return w.failure();
    record.files.article = true;
  }
  // Widened to 64 bits before the shift, since 4096 MiB is already 2^32 bytes. The coprocessor is
  // stated as present, not asked of the machine, so the report does not vary with it.
  record.module =
      moduleReport(files, ModuleHost{.memoryAvailableBytes = std::uint64_t{job.memoryMiB} << 20,
                                     .coprocessorPresent = true});
  return finishRecord();
}

}  // namespace intro
