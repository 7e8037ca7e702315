// The WebAssembly module's face to the page: plain C functions over numbers and byte
// buffers in the module's memory, so the page needs no generated glue. The page writes
// input into the buffer intro_input gives, then calls the function that reads it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/screenshot_formats.h"
#include "raster/psf_font.h"
#include "raster/vga_raster.h"
#include "render/palette.h"
#include "runtime/clock.h"
#include "runtime/fatal_report.h"
#include "steps/article_shape.h"
#include "steps/error_explanation.h"
#include "web/browser_run.h"
#include "web/disk_page.h"

namespace {

using namespace intro;

std::vector<std::uint8_t> input;
std::optional<CodePageFont> font;
DisplayKind displayKind = DisplayKind::vga;
BrowserRun run;
// A monochrome display shows its cells by the monochrome rule, as its .png does.
ColorDepth runDepth = ColorDepth::truecolor;
std::string report;
std::string adviceOnArticle;
bool articleLinesCut = false;
std::array<std::uint8_t, kHandOverBlockSize> blockBytes{};
std::vector<std::uint32_t> rgba;
std::string file;
// The text of the latest call that returns words.
std::string words;

std::string_view inputText(std::uint32_t size) {
  return {reinterpret_cast<const char*>(input.data()), std::min<std::size_t>(size, input.size())};
}

const RecordedFrame* frameAt(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= run.frames.size()) return nullptr;
  return &run.frames[static_cast<std::size_t>(index)];
}

}  // namespace

namespace intro {

std::span<const std::uint8_t> pageInput() {
  return input;
}
std::string_view pageText(std::uint32_t size) {
  return inputText(size);
}
DisplayKind pageDisplayKind() {
  return displayKind;
}

int runPage(BrowserRun finished, const ArticleShape& shape) {
  run = std::move(finished);
  adviceOnArticle = articleAdvice(shape);
  articleLinesCut = linesCutMadeTooMany(shape);
  runDepth = isMonochrome(displayKind) ? ColorDepth::monochrome : ColorDepth::truecolor;
  report.clear();
  if (run.outcome.end == IntroOutcome::End::fatalError) {
    report = fatalErrorReportLine(run.outcome.error);
  }
  blockBytes = run.block ? run.block->serialize() : decltype(blockBytes){};
  return static_cast<int>(run.frames.size());
}

}  // namespace intro

extern "C" {

// A buffer of `size` bytes for the next call's input; its address changes with each call.
std::uint8_t* intro_input(std::uint32_t size) {
  input.assign(size, 0);
  return input.data();
}

// The input is a PSF font of 8x16 glyphs in code page 437 order; 1 when it is usable.
int intro_load_font(std::uint32_t size) {
  const Result<PsfFont> parsed =
      parsePsf(std::span(input.data(), std::min<std::size_t>(size, input.size())));
  if (!parsed || parsed->width != CodePageFont::kWidth || parsed->height != CodePageFont::kHeight) {
    return 0;
  }
  font = codePageFontFrom({*parsed});
  return 1;
}

// The input is a display kind as --display spells it; 1 when it is one.
int intro_set_display(std::uint32_t size) {
  const auto kind = parseDisplayKind(inputText(size));
  if (!kind) return 0;
  displayKind = *kind;
  return 1;
}

// Runs the intro to its end with the input as R2.ASC (a negative size: no R2.ASC);
// returns the number of frames.
int intro_run(std::int32_t size) {
  std::optional<std::vector<std::uint8_t>> article;
  if (size >= 0)
    article.emplace(input.begin(), input.begin() + std::min<std::size_t>(size, input.size()));
  const ArticleShape shape = article ? examineArticle(*article) : ArticleShape{};
  return runPage(runInBrowser(article, displayKind), shape);
}

std::uint32_t intro_frame_tick(int index) {
  const RecordedFrame* frame = frameAt(index);
  return frame ? frame->tick : 0;
}

// When frame `index` is due, in milliseconds from the start of the run.
double intro_frame_due_ms(int index) {
  return intro_frame_tick(index) * 1000.0 / kTicksPerSecond;
}

int intro_frame_blinks(int index) {
  const RecordedFrame* frame = frameAt(index);
  return frame && hasBlinkingCells(frame->screen) ? 1 : 0;
}

// The frame as 720x400 RGBA pixels, as the .png screenshot draws it; null without a font
// or frame.
const std::uint8_t* intro_frame_pixels(int index, int blinkHidden) {
  const RecordedFrame* frame = frameAt(index);
  if (!frame || !font) return nullptr;
  const IndexedImage image = rasterizeVga(frame->screen, *font, runDepth,
                                          blinkHidden ? BlinkPhase::hidden : BlinkPhase::shown);
  // Each pixel is one 32-bit store of its colour as the canvas's R, G, B, A bytes in a
  // little-endian memory.
  std::array<std::uint32_t, 16> palette{};
  for (int i = 0; i < 16; ++i) {
    const Rgb c = vgaColor(i);
    palette[static_cast<std::size_t>(i)] =
        0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
  }
  rgba.resize(image.pixels.size());
  std::uint32_t* out = rgba.data();
  for (const std::uint8_t colour : image.pixels) *out++ = palette[colour];
  return reinterpret_cast<const std::uint8_t*>(rgba.data());
}

// The frame as the screenshot file the native --screenshot writes for it: 0 is the .txt,
// 1 the .ans (in the colours a file gets on this display kind). Its size is
// intro_file_size(); null for no such frame or format.
const char* intro_frame_file(int index, int format) {
  const RecordedFrame* frame = frameAt(index);
  if (!frame || format < 0 || format > 1) return nullptr;
  file = format == 0 ? screenshotText(frame->screen) : screenshotAnsi(frame->screen, runDepth);
  return file.data();
}
std::uint32_t intro_file_size() {
  return static_cast<std::uint32_t>(file.size());
}

// 1 when the run ended in a run-time error, whose report is then on the final frame.
int intro_failed() {
  return run.outcome.end == IntroOutcome::End::fatalError ? 1 : 0;
}
int intro_error_number() {
  return run.outcome.error.number;
}
const char* intro_report() {
  return report.c_str();
}

// How the article was written where it is not as the intro reads it (LF line ends,
// UTF-8, long lines) and how to convert it; empty when it is.
const char* intro_article_advice() {
  return adviceOnArticle.c_str();
}

// The 18 bytes the main module would have been handed; all zero when the run did not
// get that far.
const std::uint8_t* intro_block_bytes() {
  return blockBytes.data();
}
std::uint32_t intro_block_size() {
  return static_cast<std::uint32_t>(blockBytes.size());
}
// Field `index` of the block, in the order of handOverFields().
double intro_block_field(int index) {
  return run.block && index >= 0 ? handOverFieldValue(*run.block, static_cast<std::size_t>(index))
                                 : 0;
}
// The offset, the name and the meaning of field `index` of the block, separated by tabs;
// empty past the last field.
const char* intro_block_field_words(int index) {
  const std::span<const HandOverField> fields = handOverFields();
  words.clear();
  if (index >= 0 && static_cast<std::size_t>(index) < fields.size()) {
    const auto at = static_cast<std::size_t>(index);
    words = std::to_string(fields[at].offset) + '\t' + std::string(fields[at].name) + '\t' +
            handOverFieldMeaning(run.block.value_or(HandOverBlock{}), at);
  }
  return words.c_str();
}

// The display kinds as --display spells them, the best first, separated by spaces.
const char* intro_display_kinds() {
  words.clear();
  for (const DisplayKind kind : displayKindsBestFirst()) {
    words += (words.empty() ? "" : " ") + std::string(displayKindName(kind));
  }
  return words.c_str();
}

// The code position of the error that ended the latest run.
int intro_error_position() {
  return run.outcome.error.position;
}
// What error `number` raised at code position `position` means, in the words the
// terminal's explanation uses, for a run on the files of `where` (the input, as a
// directory is named there).
const char* intro_error_meaning(int number, int position, std::uint32_t whereSize) {
  ErrorContext context;
  context.directory = std::string(inputText(whereSize));
  context.articleLinesCut = articleLinesCut;
  words = explainError(
      RunError{static_cast<ErrorNumber>(number), static_cast<CodePosition>(position)}, context);
  return words.c_str();
}

}  // extern "C"
