// The GIF recording, read back with giflib's own decoder: which frames the picture
// holds, their delays and rectangles, and what a viewer shows after each one.
#include "capture/gif_recording.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "support/skips.h"
#include "support/temp_dir.h"

namespace intro {
namespace {

namespace fs = std::filesystem;
using testing::partFilesIn;
using testing::TempDir;

struct DecodedFrame {
  PixelRect rect;
  int delay = 0;
  int transparent = NO_TRANSPARENT_COLOR;
  // A full copy for each frame, because the decoder goes on drawing over the same canvas.
  IndexedImage shows;  // the canvas after this frame
};

struct Decoded {
  bool loopsForEver = false;
  std::vector<DecodedFrame> frames;
};

bool isLoopExtension(const SavedImage& image) {
  // giflib keeps the application name and the data that follows it as two neighbouring blocks, so
  // they are matched in pairs. The last two data bytes are the loop count, where zero means
  // without end. An image with fewer than two blocks never enters the loop.
  for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = image.ExtensionBlocks[i];
    const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
        data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0) {
      return true;
    }
  }
  return false;
}

Decoded decode(const fs::path& path) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  // The fatal ASSERT macros need a function returning void, so a failed open is reported here and
  // an empty result is returned by hand below.
  EXPECT_NE(gif, nullptr) << GifErrorString(code);
  Decoded decoded;
  if (!gif) return decoded;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, 720);
  EXPECT_EQ(gif->SHeight, 400);
  IndexedImage canvas;
  // One canvas serves all frames: each draws over what the earlier ones left, as in a viewer.
  canvas.pixels.assign(720 * 400, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // giflib attaches extensions to the image that follows them, so one written ahead of all the
    // frames is found on the first image.
    if (i == 0) decoded.loopsForEver = isLoopExtension(image);
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    // The drawing below never clears the canvas between frames, which is right only for this
    // disposal mode.
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        // The raster holds just the frame's own rectangle, so its stride is the frame's width,
        // while the canvas has a stride of 720.
        const GifByteType pixel = image.RasterBits[y * d.Width + x];
        // NO_TRANSPARENT_COLOR is -1, which no pixel byte equals, so a frame without transparency
        // draws all of its pixels.
        if (pixel == control.TransparentColor) continue;
        canvas.pixels[static_cast<std::size_t>(d.Top + y) * 720 + d.Left + x] = pixel;
      }
    }
    decoded.frames.push_back(
        {{d.Left, d.Top, d.Width, d.Height}, control.DelayTime, control.TransparentColor, canvas});
  }
  // Closing frees the saved images, so everything needed from them must have been copied by now.
  DGifCloseFile(gif, &code);
  return decoded;
}

// Every line of a glyph is its code's bit pattern, so that each character looks different.
CodePageFont patternFont() {
  CodePageFont font;
  for (int code = 0; code < 256; ++code) font.glyphs[code].fill(static_cast<std::uint8_t>(code));
  return font;
}

TextScreen screenWith(const char* text, int foreground) {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  // Background 1 makes a printed cell differ from a black one in its empty dots too, so a new
  // character changes the whole 9 x 16 cell. A foreground of 16 or more blinks: 30 is yellow (14)
  // plus 16.
  screen.setColors(foreground, 1);
  screen.locate(5, 10);
  screen.printText(text);
  return screen;
}

class GifRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const Result<void> gif = gifSupport(); !gif)
      INTRO_SKIP_WITHOUT("libgif-dev", gif.failure().what);
  }
  // Presents each screen at its time; the last one is the final frame.
  void record(const std::vector<std::pair<TextScreen, double>>& frames) {
    // The clock reads the fixture's `now` at each call, so `now` has to be set before the frame is
    // handed over.
    GifRecorder recorder(path.string(), font, ColorDepth::truecolor, [this] { return now; });
    ASSERT_FALSE(recorder.failure());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      now = frames[i].second;
      recorder.frame(frames[i].first,
                     i + 1 == frames.size() ? FrameKind::final : FrameKind::beforeWait);
    }
    EXPECT_FALSE(recorder.failure());
    // The recorder is still alive here, so it is the final frame that puts the file in place, not
    // the destructor.
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(partFilesIn(path.parent_path()).empty());
    picture = decode(path);
  }
  IndexedImage raster(const TextScreen& screen, BlinkPhase phase = BlinkPhase::shown) {
    return rasterizeVga(screen, font, ColorDepth::truecolor, phase);
  }

  TempDir dir;
  // Initialised from `dir`, which must therefore stay declared above it.
  fs::path path = dir.path / "intro.gif";
  CodePageFont font = patternFont();
  double now = 0;
  // Replaced by each call of record(), as is the file, so a test may record more than once.
  Decoded picture;
};

TEST_F(GifRecorderTest, EachFrameStoresWhatChangedAndTheFinalScreenIsHeld) {
  const TextScreen a = screenWith("A", 14), b = screenWith("AB", 14);
  // The clock need not start at zero: the picture starts at the first frame.
  record({{a, 5.0}, {b, 5.99}});
  ASSERT_EQ(picture.frames.size(), 2u);
  EXPECT_TRUE(picture.loopsForEver);
  EXPECT_EQ(picture.frames[0].rect, (PixelRect{0, 0, 720, 400}));
  EXPECT_EQ(picture.frames[0].transparent, NO_TRANSPARENT_COLOR);
  EXPECT_EQ(picture.frames[0].delay, 99);
  // The first frame has nothing beneath it, so it covers the full canvas without transparency, and
  // the canvas must equal the raster exactly.
  EXPECT_EQ(picture.frames[0].shows.pixels, raster(a).pixels);
  // Only the cell of the 'B' changed.
  EXPECT_EQ(picture.frames[1].rect, (PixelRect{10 * 9, 4 * 16, 9, 16}));
  // Screen colours use indices 0 to 15, which leaves 16 free to mark pixels that did not change.
  EXPECT_EQ(picture.frames[1].transparent, 16);
  EXPECT_EQ(picture.frames[1].delay, 300);
  EXPECT_EQ(picture.frames[1].shows.pixels, raster(b).pixels);
}

TEST_F(GifRecorderTest, FramesThatChangeNothingLengthenTheOneBefore) {
  const TextScreen a = screenWith("A", 14), b = screenWith("B", 14);
  // A final frame that repeats the screen (after the module's checks) starts no hold of
  // its own: the 3 s count from when the screen appeared.
  record({{a, 0}, {a, 0.5}, {b, 1.0}, {b, 1.2}});
  ASSERT_EQ(picture.frames.size(), 2u);
  EXPECT_EQ(picture.frames[0].delay, 100);
  // Counted from 1.0, when B appeared. Starting the hold at the repeated frame would give 320.
  EXPECT_EQ(picture.frames[1].delay, 300);
  EXPECT_EQ(picture.frames[1].shows.pixels, raster(b).pixels);
}

TEST_F(GifRecorderTest, FramesShownForLessThanAHundredthAreLeftOut) {
  const TextScreen a = screenWith("A", 14), b = screenWith("B", 14), c = screenWith("C", 14);
  // 0 and 0.004 both round to hundredth 0, so A would have no delay and is dropped; B then opens
  // the picture and lasts until hundredth 50.
  record({{a, 0}, {b, 0.004}, {c, 0.5}});
  ASSERT_EQ(picture.frames.size(), 2u);
  EXPECT_EQ(picture.frames[0].shows.pixels, raster(b).pixels);
  EXPECT_EQ(picture.frames[0].delay, 50);
  EXPECT_EQ(picture.frames[1].shows.pixels, raster(c).pixels);

  // Back to what the viewer shows already: a frame of one transparent pixel holds the time.
  record({{a, 0}, {b, 0.5}, {a, 0.503}});
  ASSERT_EQ(picture.frames.size(), 2u);
  EXPECT_EQ(picture.frames[0].delay, 50);
  EXPECT_EQ(picture.frames[1].rect, (PixelRect{0, 0, 1, 1}));
  EXPECT_EQ(picture.frames[1].delay, 300);
  EXPECT_EQ(picture.frames[1].shows.pixels, raster(a).pixels);
}

TEST_F(GifRecorderTest, BlinkingCellsAlternateAtTheVgaRateOnThePicturesClock) {
  const TextScreen steady = screenWith("A", 14);
  const TextScreen blinking = screenWith("AB", 30);  // yellow, blinking
  record({{blinking, 0}, {steady, 0.5}, {blinking, 1.0}});
  // The expected list has 3 pieces up to 0.5, one for the steady screen and 14 for the final hold,
  // 18 in all. The phases keep counting from the picture's start, so the second blinking stretch
  // does not begin a new cycle.
  std::vector<BlinkPiece> expected = blinkPieces(0, 0.5);
  expected.push_back({0.5, BlinkPhase::shown});
  for (const BlinkPiece& piece : blinkPieces(1.0, 1.0 + kFinalHoldSeconds)) {
    expected.push_back(piece);
  }
  ASSERT_EQ(picture.frames.size(), expected.size());
  int start = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(start, hundredthsAt(expected[i].start)) << "frame " << i;
    // The exact comparison works because 0.5 was stored as the same literal, and no phase change
    // falls on it (2p is 0.457 and 3p is 0.686).
    const TextScreen& screen = expected[i].start == 0.5 ? steady : blinking;
    EXPECT_EQ(picture.frames[i].shows.pixels, raster(screen, expected[i].phase).pixels)
        << "frame " << i;
    // Adding up the stored delays must land on each piece's rounded start, so a rounding error
    // that built up would show at the first frame it shifted.
    start += picture.frames[i].delay;
  }
  EXPECT_EQ(start, 400);
}

TEST_F(GifRecorderTest, FramesAfterTheFinalOneChangeNothingAndAFileThatCannotBeMadeSaysSo) {
  record({{screenWith("A", 14), 0}});
  const auto size = fs::file_size(path);
  // Records the same single screen over the first file. Its size must match the earlier one, which
  // shows that the later "ABC" frame added nothing.
  GifRecorder again(path.string(), font, ColorDepth::truecolor, [] { return 0.0; });
  again.frame(screenWith("A", 14), FrameKind::final);
  again.frame(screenWith("ABC", 14), FrameKind::beforeWait);
  EXPECT_EQ(fs::file_size(path), size);

  GifRecorder nowhere((dir.path / "missing" / "intro.gif").string(), font, ColorDepth::truecolor,
                      [] { return 0.0; });
  // The failure is known once the recorder is constructed, before a frame is presented.
  ASSERT_TRUE(nowhere.failure());
  EXPECT_NE(nowhere.failure()->what.find("intro.gif: No such file or directory"),
            std::string::npos);
}

}  // namespace
}  // namespace intro
