// Page I/O: the files pages live in, and the bounded cache in front of them.
//
// A PageFile reads and writes whole pages; FilePageFile keeps them in a file
// on disk, MemoryPageFile in memory (for tests, and for cutting a write run
// short at any write). The Pager caches at most a fixed number of pages in
// front of a PageFile and serves them to the readers of page structures as a
// PageSource.

#ifndef NUVADRI_JET_PAGER_H_
#define NUVADRI_JET_PAGER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/page_source.h"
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
  Status ReadPages(uint32_t first, uint32_t count, uint8_t* buf) override {
    return base_->ReadPages(first, count, buf);
  }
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
// capacity clean pages. A page handed out by Read stays valid until capacity
// more distinct pages have been read (at least until the next Read, as
// PageSource promises).
//
// Writes go behind: a changed page is held in the cache, marked dirty, and
// reaches the file only when Flush writes every dirty page in the order the
// caller ranks them. Dirty pages are never evicted. A dirty page may be held
// as "unencoded": its bytes are made by the encoder the caller sets, when the
// page is next read or flushed.
class Pager : public PageSource {
 public:
  using Encoder = std::function<Status(uint32_t page_no, uint8_t* bytes)>;
  // The place of a dirty page in the flush order, from the role it was given
  // (pages past the file's end always go first, in ascending order).
  using Ranker = std::function<int(uint8_t role)>;

  // REQUIRES: capacity >= 1
  Pager(std::unique_ptr<PageFile> file, bool jet4, size_t capacity = 256);
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  Status Read(uint32_t page_no, const uint8_t** data) override;
  uint32_t page_size() const override { return file_->page_size(); }
  bool jet4() const override { return jet4_; }
  // The pages the cache holds (dirty ones made by the encoder first) are
  // copied from there; runs of the others are read from the file, uncached.
  Status ReadPages(uint32_t first, uint32_t count, uint8_t* buf) override;
  // Every Modify, Stage, StageUnencoded, MarkUnencoded, RollBack, Discard
  // and ForgetClean counts as a change.
  uint64_t change_count() const override { return changes_; }

  // The cached bytes of page_no to change in place; the page becomes dirty
  // with role (a page already dirty keeps its first role). page_no may be a
  // page past the end (its bytes then start zeroed).
  Result<uint8_t*> Modify(uint32_t page_no, uint8_t role);
  // Bytes of a page: size of them from offset on.
  struct Part {
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  // As Modify, for a change of the parts' bytes alone: an undo record
  // keeps only those.
  Result<uint8_t*> ModifyParts(uint32_t page_no, uint8_t role, std::initializer_list<Part> parts);
  // Replaces page_no's bytes; the page becomes dirty as for Modify.
  Status Stage(uint32_t page_no, const uint8_t* data, uint8_t role);
  // Marks page_no dirty with bytes the encoder makes later.
  void StageUnencoded(uint32_t page_no, uint8_t role);
  void set_encoder(Encoder encoder) { encoder_ = std::move(encoder); }
  bool has_encoder() const { return static_cast<bool>(encoder_); }

  // Writes every dirty page: past-the-end pages ascending, then by rank and
  // page number; pages next to each other in that order and in the file go
  // in one write (PageFile::WritePages), up to kMaxWriteRun. On a failed
  // write every dirty page and cached copy is dropped (what the file holds
  // is then unknown) and the error returned.
  Status Flush(const Ranker& rank);
  static constexpr uint32_t kMaxWriteRun = 64;
  // Drops every dirty page unwritten, and the cache.
  void Discard();

  // Taking a change back: after BeginUndo, the first time each page is
  // staged (Modify, ModifyParts, Stage, StageUnencoded) its state is kept,
  // and, for a page dirty with bytes of its own, the bytes each step is
  // about to change (the parts, else the whole page once), so that RollBack
  // leaves every page as it was at BeginUndo (dirty pages with their held
  // bytes, pages that were clean or new dropped from the cache) and EndUndo
  // keeps the changes. Flush ends the record too.
  void BeginUndo();
  void EndUndo();
  void RollBack();
  // Marks a dirty page as made by the encoder again (after the decoded
  // page it is made from was put back).
  void MarkUnencoded(uint32_t page_no);
  // Drops the clean cached pages (another writer may have changed them).
  // REQUIRES: no page handed out by Read is still in use.
  void ForgetClean();
  size_t dirty_pages() const { return dirty_.size(); }

  // Pages in the file, counting dirty pages past its end.
  uint32_t page_count() const override { return std::max(file_->page_count(), staged_end_); }
  PageFile& file() { return *file_; }
  size_t cached_pages() const { return map_.size(); }

 private:
  struct Entry {
    uint32_t page_no;
    std::vector<uint8_t> bytes;
    bool dirty = false;
    bool unencoded = false;
    uint8_t role = 0;
  };
  using List = std::list<Entry>;
  // The entry of page_no, loaded (or zeroed past the end) when missing.
  Result<List::iterator> Find(uint32_t page_no, bool load);
  void MakeDirty(List::iterator it, uint8_t role);
  // Keeps page_no's state for RollBack, and the bytes of parts (the whole
  // page when parts is null) that the step is about to change.
  void Remember(uint32_t page_no, std::initializer_list<Part> const* parts = nullptr);
  Status Encode(Entry& e);
  void Trim();

  std::unique_ptr<PageFile> file_;
  bool jet4_;
  size_t capacity_;
  List lru_;    // clean pages, most recent first
  List dirty_;  // dirty pages
  std::unordered_map<uint32_t, List::iterator> map_;
  uint32_t staged_end_ = 0;
  Encoder encoder_;
  uint64_t changes_ = 0;

  // A page's state at BeginUndo: whether it was dirty (with bytes of its
  // own, or made by the encoder), its role, and whether its whole bytes are
  // kept already.
  struct Kept {
    uint32_t page_no = 0;
    bool dirty = false;
    bool unencoded = false;
    uint8_t role = 0;
    bool whole = false;
  };
  // Bytes of a page as they were before a step of the change, oldest first.
  struct KeptBytes {
    uint32_t page_no = 0;
    Part part;
    size_t at = 0;  // in kept_bytes_
  };
  bool undoing_ = false;
  // (A change stages a few pages: lists, searched in turn, kept from one
  // change to the next with their room.)
  std::vector<Kept> kept_;
  std::vector<KeptBytes> kept_parts_;
  std::vector<uint8_t> kept_bytes_;
  uint32_t kept_staged_end_ = 0;
};

}  // namespace jet

#endif  // NUVADRI_JET_PAGER_H_
