#pragma once
// The file services the article loader reads "R2.ASC" with: files opened for input under
// a file number, an end test and a line reader. Every failure is a ServiceFailure with the
// run-time error number; the caller's program step adds its code position.
//
// Reading is strictly forward through one small fixed buffer per file, so a file of any
// size, or one endless line, costs no more than that buffer and the line being built.
//
// Lines, as readLine cuts them:
//  - CR ends a line and is not part of it, unless the byte taken just before it is LF:
//    then the CR belongs to the line and reading goes on. A CR as the first byte gives
//    the empty line.
//  - Every LF directly after a line-ending CR is skipped, however many there are.
//  - LF on its own, tabs and every other byte are part of the line.
//  - 0x1A, or the physical end of the file, ends the text: the bytes taken so far are the
//    last line, and the file stays on the 0x1A so that atEnd is true from then on.
//  - A line ends after 255 bytes. The next readLine resumes at the byte right after the
//    255 taken, so the rest of an over-long line comes back as further lines. A line of
//    exactly 255 bytes followed by CR LF therefore also yields one empty line after it:
//    the cut happens before the CR is seen, and the CR then starts a line of its own.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace intro {

inline constexpr std::size_t kMaxLineBytes = 255;

class FileServices {
 public:
  explicit FileServices(FileSystem& files) : files_(files) {}

  // Opens `name` read-only under `fileNumber` (1 to 255, else 52). An open number is 55;
  // a refused open is mapped from the platform's reason (53 for a missing file). The
  // first buffer is read here, so a disk fault at the start of the file fails the open.
  void openInput(std::string_view name, int fileNumber);
  // True when the next unread byte is 0x1A or every byte has been read. Never reads: the
  // next byte is always known after openInput and readLine. 52 for a number not open.
  bool atEnd(int fileNumber);
  // The next line by the rules above; 62 when nothing is left, 52 for a number not open,
  // and the mapped reason when the file cannot be read.
  std::string readLine(int fileNumber);
  void closeAllFiles() { open_.clear(); }

 private:
  static constexpr std::size_t kBufferBytes = 512;

  class OpenFile {
   public:
    explicit OpenFile(std::unique_ptr<InputFile> file);
    // The next unread byte, reading a new buffer when this one is used up; none at the
    // physical end of the file.
    std::optional<std::uint8_t> peek();
    void take() { ++next_; }

   private:
    std::unique_ptr<InputFile> file_;
    std::unique_ptr<std::array<std::uint8_t, kBufferBytes>> buffer_;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool physicalEnd_ = false;
  };

  OpenFile& opened(int fileNumber);

  FileSystem& files_;
  std::map<int, OpenFile> open_;
};

}  // namespace intro
