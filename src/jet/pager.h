// Page I/O: the files pages live in, and the bounded cache in front of them.
//
// A PageFile reads and writes whole pages; FilePageFile keeps them in a file
// on disk, MemoryPageFile in memory (for tests, and for cutting a write run
// short at any write). The Pager caches at most a fixed number of pages in
// front of a PageFile and serves them to the readers of page structures as a
// PageSource.

#ifndef NUVADRI_JET_PAGER_H_
#define NUVADRI_JET_PAGER_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/page_source.h"
#include "jet/status.h"

namespace jet {

class PageFile {
 public:
  virtual ~PageFile() = default;
  // Reads page page_no into buf (page_size() bytes). A page past the end of
  // the file, or a short read, gives kCorrupt.
  virtual Status ReadPage(uint32_t page_no, uint8_t* buf) = 0;
  // Writes page_size() bytes from buf as page page_no; page_no may be
  // page_count() to append.
  virtual Status WritePage(uint32_t page_no, const uint8_t* buf) = 0;
  virtual Status Sync() = 0;
  virtual uint32_t page_count() const = 0;
  virtual uint32_t page_size() const = 0;
};

// Pages of a file on disk. Not copyable; closes the file when destroyed.
// Reads go ahead by a few pages (kReadAhead) into one small buffer, since
// scans read pages mostly in ascending order.
class FilePageFile : public PageFile {
 public:
  // Opens path for reading (and writing unless read_only). A file whose size
  // is not a whole number of pages keeps its whole pages only.
  static Result<std::unique_ptr<FilePageFile>> Open(const std::string& path, uint32_t page_size,
                                                    bool read_only);
  ~FilePageFile() override;
  FilePageFile(const FilePageFile&) = delete;
  FilePageFile& operator=(const FilePageFile&) = delete;

  Status ReadPage(uint32_t page_no, uint8_t* buf) override;
  Status WritePage(uint32_t page_no, const uint8_t* buf) override;
  Status Sync() override;
  uint32_t page_count() const override { return page_count_; }
  uint32_t page_size() const override { return page_size_; }

 private:
  static constexpr uint32_t kReadAhead = 16;
  FilePageFile(int fd, uint32_t page_size, uint32_t page_count, bool read_only)
      : fd_(fd), page_size_(page_size), page_count_(page_count), read_only_(read_only) {}
  int fd_;
  uint32_t page_size_;
  uint32_t page_count_;
  bool read_only_;
  std::vector<uint8_t> ahead_;  // pages ahead_first_ .. ahead_first_ + ahead_pages_ - 1
  uint32_t ahead_first_ = 0;
  uint32_t ahead_pages_ = 0;
};

// Pages held in memory.
class MemoryPageFile : public PageFile {
 public:
  // bytes is cut to whole pages.
  MemoryPageFile(std::vector<uint8_t> bytes, uint32_t page_size);
  Status ReadPage(uint32_t page_no, uint8_t* buf) override;
  Status WritePage(uint32_t page_no, const uint8_t* buf) override;
  Status Sync() override { return Status::Ok(); }
  uint32_t page_count() const override;
  uint32_t page_size() const override { return page_size_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t page_size_;
};

// Cuts a run of writes short, for crash tests: passes reads, and the first
// writes_allowed writes, to base; every later write fails with kIoError and
// changes nothing, as if the machine had stopped there. Not copyable.
class CuttingPageFile : public PageFile {
 public:
  // REQUIRES: base outlives this object.
  CuttingPageFile(PageFile* base, uint64_t writes_allowed)
      : base_(base), writes_allowed_(writes_allowed) {}
  CuttingPageFile(const CuttingPageFile&) = delete;
  CuttingPageFile& operator=(const CuttingPageFile&) = delete;

  Status ReadPage(uint32_t page_no, uint8_t* buf) override { return base_->ReadPage(page_no, buf); }
  Status WritePage(uint32_t page_no, const uint8_t* buf) override;
  Status Sync() override;
  uint32_t page_count() const override { return base_->page_count(); }
  uint32_t page_size() const override { return base_->page_size(); }
  // Writes asked for so far, cut or not.
  uint64_t writes_seen() const { return writes_seen_; }
  bool cut() const { return writes_seen_ > writes_allowed_; }

 private:
  PageFile* base_;
  uint64_t writes_allowed_;
  uint64_t writes_seen_ = 0;
};

// A PageSource over a PageFile with a least-recently-used cache of at most
// capacity pages. A page handed out by Read stays valid until capacity more
// distinct pages have been read (at least until the next Read, as PageSource
// promises).
class Pager : public PageSource {
 public:
  // REQUIRES: capacity >= 1
  Pager(std::unique_ptr<PageFile> file, bool jet4, size_t capacity = 256);
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  Status Read(uint32_t page_no, const uint8_t** data) override;
  uint32_t page_size() const override { return file_->page_size(); }
  bool jet4() const override { return jet4_; }

  // Copies page page_no into buf (page_size() bytes): from the cache when it
  // holds the page, else straight from the file without caching it, so that
  // a scan passing over many pages once does not push out the pages in use.
  Status ReadInto(uint32_t page_no, uint8_t* buf);

  // Writes page page_no (page_count() to append) through to the file and
  // keeps a cached copy current.
  Status Write(uint32_t page_no, const uint8_t* data);

  uint32_t page_count() const { return file_->page_count(); }
  PageFile& file() { return *file_; }
  size_t cached_pages() const { return map_.size(); }

 private:
  struct Entry {
    uint32_t page_no;
    std::vector<uint8_t> bytes;
  };
  std::unique_ptr<PageFile> file_;
  bool jet4_;
  size_t capacity_;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<uint32_t, std::list<Entry>::iterator> map_;
};

}  // namespace jet

#endif  // NUVADRI_JET_PAGER_H_
