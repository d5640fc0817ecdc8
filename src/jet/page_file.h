// The files pages live in: the PageFile interface the engine reads and
// writes pages through, a file on disk (FilePageFile, over the system's calls
// of system_file.h) and pages in memory (MemoryPageFile), and writing a new
// file whole. Tests put page files of their own around these, to refuse or
// cut writes.

#ifndef NUVADRI_JET_PAGE_FILE_H_
#define NUVADRI_JET_PAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/status.h"

namespace jet {

// How far past a file's end a page may be written (the pages between read
// as zeros); a page number further out is taken for damage.
inline constexpr uint32_t kMaxPagesAhead = 1024;

class PageFile {
 public:
  virtual ~PageFile() = default;
  // Reads page page_no into buf (page_size() bytes). A page past the end of
  // the file, or a short read, gives kCorrupt.
  virtual Status ReadPage(uint32_t page_no, uint8_t* buf) = 0;
  // Reads the count pages from first on into buf (count * page_size()
  // bytes), failing as ReadPage does when one of them is not there.
  virtual Status ReadPages(uint32_t first, uint32_t count, uint8_t* buf);
  // Writes page_size() bytes from buf as page page_no; a page_no at or past
  // page_count() makes the file longer (pages skipped over read as zeros).
  virtual Status WritePage(uint32_t page_no, const uint8_t* buf) = 0;
  // Writes the count pages from first on from buf (count * page_size()
  // bytes), in ascending order: a run cut short leaves the first of them
  // written and the rest as they were.
  virtual Status WritePages(uint32_t first, uint32_t count, const uint8_t* buf);
  virtual Status Sync() = 0;
  virtual uint32_t page_count() const = 0;
  virtual uint32_t page_size() const = 0;
  // Takes the file's write lock, which one writer at a time holds (waiting
  // a while for another writer to let go; kLocked when it does not), and
  // tells whether the file may have been changed by another writer since
  // this one last held it. Files only this object writes need no lock.
  virtual Status LockForWriting(bool* changed) {
    *changed = false;
    return Status::Ok();
  }
  virtual void Unlock() {}
};

// Reads up to size bytes from the start of the file at path (UTF-8, wide on
// Windows) into buf; *got tells how many. kFileNotFound when there is no such
// file, kCannotOpen when it cannot be read.
Status ReadFileStart(const std::string& path, uint8_t* buf, size_t size, size_t* got);

// Pages of a file on disk. Not copyable; closes the file when destroyed.
// Reads go ahead by a few pages (kReadAhead) into one small buffer, since
// scans read pages mostly in ascending order.
class FilePageFile : public PageFile {
 public:
  // Opens path (UTF-8, wide on Windows) for reading (and writing unless
  // read_only). A file whose size is not a whole number of pages keeps its
  // whole pages only.
  //
  // A file another program has open is never opened for writing: kFileInUse
  // names it. On Windows the file is opened for writing with no sharing, so
  // any other open handle refuses it (another program's for a while, as the
  // program that started this one may still be ending), and while it is
  // open nothing else can open it. Elsewhere the sign is the lock file
  // ("name.ldb") the Access engine keeps beside a database it has open.
  // Readers share the file with everyone.
  static Result<std::unique_ptr<FilePageFile>> Open(const std::string& path, uint32_t page_size,
                                                    bool read_only);
  ~FilePageFile() override;
  FilePageFile(const FilePageFile&) = delete;
  FilePageFile& operator=(const FilePageFile&) = delete;

  Status ReadPage(uint32_t page_no, uint8_t* buf) override;
  // Reads the pages with one call straight into buf, past the pages read
  // ahead.
  Status ReadPages(uint32_t first, uint32_t count, uint8_t* buf) override;
  Status WritePage(uint32_t page_no, const uint8_t* buf) override;
  // The pages with one call (one trip to the system).
  Status WritePages(uint32_t first, uint32_t count, const uint8_t* buf) override;
  Status Sync() override;
  uint32_t page_count() const override { return page_count_; }
  uint32_t page_size() const override { return page_size_; }
  // A lock on a byte far past any page (an open-file-description lock on
  // POSIX, LockFileEx on Windows), so that two writers take turns whether
  // they are two processes or two handles of one. Another writer may have
  // changed the file meanwhile: the page count is read again and *changed is
  // always true.
  Status LockForWriting(bool* changed) override;
  void Unlock() override;

 private:
  static constexpr uint32_t kReadAhead = 16;
  FilePageFile(std::intptr_t file, uint32_t page_size, uint32_t page_count, bool read_only)
      : file_(file), page_size_(page_size), page_count_(page_count), read_only_(read_only) {}
  std::intptr_t file_;  // a descriptor on POSIX, a HANDLE on Windows
  uint32_t page_size_;
  uint32_t page_count_;
  bool read_only_;
  bool locked_ = false;
  std::vector<uint8_t> ahead_;  // pages ahead_first_ .. ahead_first_ + ahead_pages_ - 1
  uint32_t ahead_first_ = 0;
  uint32_t ahead_pages_ = 0;
};

// Writes every page of pages as a new file at path (UTF-8, wide on
// Windows): to "path.creating" first, synced, then renamed over path, so
// that path holds either what it held before or the whole new file. With
// must_be_new an existing path is refused (kCannotOpen) and left alone.
// Nothing is left behind when it fails.
Status WriteNewFile(const std::string& path, PageFile& pages, bool must_be_new);

// Pages held in memory.
class MemoryPageFile : public PageFile {
 public:
  // bytes is cut to whole pages.
  MemoryPageFile(std::vector<uint8_t> bytes, uint32_t page_size);
  Status ReadPage(uint32_t page_no, uint8_t* buf) override;
  Status ReadPages(uint32_t first, uint32_t count, uint8_t* buf) override;
  Status WritePage(uint32_t page_no, const uint8_t* buf) override;
  Status Sync() override { return Status::Ok(); }
  uint32_t page_count() const override;
  uint32_t page_size() const override { return page_size_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t page_size_;
};

}  // namespace jet

#endif  // NUVADRI_JET_PAGE_FILE_H_
