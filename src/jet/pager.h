// The page cache: the Pager caches at most a fixed number of pages in front
// of a PageFile (page_file.h) and serves them to the readers of page
// structures as a PageSource; it holds changed pages until they are flushed,
// in the order the writer ranks them, and can take a change back.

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

#include "jet/page_file.h"
#include "jet/page_source.h"
#include "jet/status.h"

namespace jet {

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
