/*
 * Hands out the bytes of numbered input files one at a time and cuts them into lines. Disk reads
 * happen only in peek, when its buffer is used up; take merely steps past a byte that peek has
 * shown. openInput and readLine both finish by peeking, so atEnd finds its answer already in the
 * buffer.
 */
#include "steps/article_file.h"

#include "runtime/run_error.h"

namespace intro {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;

bool endsText(std::optional<std::uint8_t> byte) {
  return !byte || *byte == kEndOfText;
}

}  // namespace

FileServices::OpenFile::OpenFile(std::unique_ptr<InputFile> file)
    : file_(std::move(file)), buffer_(std::make_unique<std::array<std::uint8_t, kBufferBytes>>()) {}

std::optional<std::uint8_t> FileServices::OpenFile::peek() {
  if (next_ < filled_) return (*buffer_)[next_];
  if (physicalEnd_) return std::nullopt;
  const InputFile::ReadResult result = file_->read(*buffer_);
  if (result.failure) fail(errorNumberFor(result.failure));
  next_ = 0;
  filled_ = std::min(result.bytes, kBufferBytes);
  if (filled_ == 0) {
    physicalEnd_ = true;
    return std::nullopt;
  }
  return (*buffer_)[0];
}

FileServices::OpenFile& FileServices::opened(int fileNumber) {
  const auto it = open_.find(fileNumber);
  if (it == open_.end()) fail(err::kBadFileNumber);
  return it->second;
}

void FileServices::openInput(std::string_view name, int fileNumber) {
  if (fileNumber < 1 || fileNumber > 255) fail(err::kBadFileNumber);
  if (open_.contains(fileNumber)) fail(err::kFileAlreadyOpen);
  FileSystem::OpenResult result = files_.openForReading(name);
  if (result.failure) fail(errorNumberFor(result.failure));
  OpenFile file(std::move(result.file));
  // Knowing the next byte at all times is what lets atEnd answer without reading.
  file.peek();
  // Registered only once the first read has succeeded, so a failed open leaves the number free.
  open_.emplace(fileNumber, std::move(file));
}

bool FileServices::atEnd(int fileNumber) {
  return endsText(opened(fileNumber).peek());
}

std::string FileServices::readLine(int fileNumber) {
  OpenFile& file = opened(fileNumber);
  if (endsText(file.peek())) fail(err::kInputPastEnd);
  std::string line;
  line.reserve(kMaxLineBytes);
  bool endedByCr = false;
  while (line.size() < kMaxLineBytes) {
    const std::optional<std::uint8_t> byte = file.peek();
    if (endsText(byte)) break;  // stays on the 0x1A
    file.take();
    // The line itself remembers the byte before the CR; the empty test must come first, since
    // back() needs at least one byte.
    if (*byte == kCr && (line.empty() || line.back() != static_cast<char>(kLf))) {
      endedByCr = true;
      break;
    }
    line.push_back(static_cast<char>(*byte));
  }
  if (endedByCr) {
    while (file.peek() == kLf) file.take();
  }
  // Loads the next buffer now if this one is used up; a disk fault there fails this call, and the
  // line just built is lost.
  file.peek();
  return line;
}

}  // namespace intro
