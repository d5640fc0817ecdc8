// The page cache (pager.h): clean pages kept least-recently-used first, dirty
// pages held until Flush writes them in the writer's order, and the undo
// record that takes a change back.

#include "jet/pager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace jet {

Status PageSource::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* d = nullptr;
    Status s = Read(first + i, &d);
    if (!s.ok()) return s;
    std::memcpy(buf + static_cast<size_t>(i) * page_size(), d, page_size());
  }
  return Status::Ok();
}

Pager::Pager(std::unique_ptr<PageFile> file, bool jet4, size_t capacity)
    : file_(std::move(file)), jet4_(jet4), capacity_(capacity < 1 ? 1 : capacity) {}

Status Pager::Encode(Entry& e) {
  if (!e.unencoded) return Status::Ok();
  if (!encoder_) return Corrupt("a page was never made");
  Status s = encoder_(e.page_no, e.bytes.data());
  if (s.ok()) e.unencoded = false;
  return s;
}

Status Pager::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  const size_t size = page_size();
  uint32_t i = 0;
  while (i < count) {
    auto it = map_.find(first + i);
    if (it != map_.end()) {
      Status s = Encode(*it->second);
      if (!s.ok()) return s;
      std::memcpy(buf + i * size, it->second->bytes.data(), size);
      ++i;
      continue;
    }
    uint32_t j = i + 1;
    while (j < count && map_.find(first + j) == map_.end()) ++j;
    Status s = file_->ReadPages(first + i, j - i, buf + i * size);
    if (!s.ok()) return s;
    i = j;
  }
  return Status::Ok();
}

void Pager::Trim() {
  while (lru_.size() > capacity_) {
    map_.erase(lru_.back().page_no);
    lru_.pop_back();
  }
}

Result<Pager::List::iterator> Pager::Find(uint32_t page_no, bool load) {
  auto it = map_.find(page_no);
  if (it != map_.end()) {
    if (!it->second->dirty) lru_.splice(lru_.begin(), lru_, it->second);
    return it->second;
  }
  if (!load && page_no >= page_count() + kMaxPagesAhead) {
    // New pages are handed out at the end one after the other: one far past
    // it comes from a damaged page number.
    return PageBeyondEnd(page_no);
  }
  std::vector<uint8_t> bytes;
  if (lru_.size() >= capacity_) {
    // Reuse the least recently used clean page's buffer.
    Entry& last = lru_.back();
    map_.erase(last.page_no);
    bytes = std::move(last.bytes);
    lru_.pop_back();
  } else {
    bytes.resize(file_->page_size());
  }
  if (load && (page_no < file_->page_count() || page_no >= staged_end_)) {
    // (A page past the end is looked for again: the file may have grown.)
    Status s = file_->ReadPage(page_no, bytes.data());
    if (!s.ok()) return s;
  } else {
    std::fill(bytes.begin(), bytes.end(), 0);  // new, or skipped over by new pages
  }
  lru_.push_front(Entry{page_no, std::move(bytes)});
  map_[page_no] = lru_.begin();
  return lru_.begin();
}

void Pager::MakeDirty(List::iterator it, uint8_t role) {
  if (it->dirty) return;
  it->dirty = true;
  it->role = role;
  dirty_.splice(dirty_.end(), lru_, it);
  if (it->page_no >= staged_end_) staged_end_ = it->page_no + 1;
}

Result<uint8_t*> Pager::Modify(uint32_t page_no, uint8_t role) {
  ++changes_;
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, true);
  if (!it.ok()) return it.status();
  Status s = Encode(**it);
  if (!s.ok()) return s;
  MakeDirty(*it, role);
  return (*it)->bytes.data();
}

Result<uint8_t*> Pager::ModifyParts(uint32_t page_no, uint8_t role,
                                    std::initializer_list<Part> parts) {
  ++changes_;
  Remember(page_no, &parts);
  Result<List::iterator> it = Find(page_no, true);
  if (!it.ok()) return it.status();
  Status s = Encode(**it);
  if (!s.ok()) return s;
  MakeDirty(*it, role);
  return (*it)->bytes.data();
}

Status Pager::Stage(uint32_t page_no, const uint8_t* data, uint8_t role) {
  ++changes_;
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, false);
  if (!it.ok()) return it.status();
  std::memcpy((*it)->bytes.data(), data, (*it)->bytes.size());
  (*it)->unencoded = false;
  MakeDirty(*it, role);
  return Status::Ok();
}

void Pager::StageUnencoded(uint32_t page_no, uint8_t role) {
  ++changes_;
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, false);
  // Find without loading fails only for a page far past the end, which the
  // writer never hands out (it reads or allocates every page it changes).
  if (!it.ok()) return;
  (*it)->unencoded = true;
  MakeDirty(*it, role);
}

Status Pager::Flush(const Ranker& rank) {
  if (dirty_.empty()) return Status::Ok();
  const uint32_t end = file_->page_count();
  std::vector<std::pair<int64_t, Entry*>> order;
  order.reserve(dirty_.size());
  for (Entry& e : dirty_) {
    Status s = Encode(e);
    if (!s.ok()) {
      Discard();
      return s;
    }
    const int64_t r = e.page_no >= end ? -1 : rank(e.role);
    order.emplace_back((r << 32) | e.page_no, &e);
  }
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint8_t> run;
  const size_t size = file_->page_size();
  for (size_t i = 0; i < order.size();) {
    // Pages next to each other both in the order and in the file.
    size_t j = i + 1;
    while (j < order.size() && j - i < kMaxWriteRun &&
           order[j].second->page_no == order[j - 1].second->page_no + 1) {
      ++j;
    }
    Status s;
    if (j == i + 1) {
      s = file_->WritePage(order[i].second->page_no, order[i].second->bytes.data());
    } else {
      run.resize((j - i) * size);
      for (size_t k = i; k < j; ++k) {
        std::memcpy(run.data() + (k - i) * size, order[k].second->bytes.data(), size);
      }
      s = file_->WritePages(order[i].second->page_no, static_cast<uint32_t>(j - i), run.data());
    }
    if (!s.ok()) {
      Discard();
      return s;
    }
    i = j;
  }
  for (Entry& e : dirty_) e.dirty = false;
  lru_.splice(lru_.begin(), dirty_);
  staged_end_ = 0;
  EndUndo();
  Trim();
  return Status::Ok();
}

void Pager::BeginUndo() {
  kept_.clear();
  kept_parts_.clear();
  kept_bytes_.clear();
  kept_staged_end_ = staged_end_;
  undoing_ = true;
}

void Pager::EndUndo() {
  kept_.clear();
  kept_parts_.clear();
  kept_bytes_.clear();
  undoing_ = false;
}

void Pager::Remember(uint32_t page_no, std::initializer_list<Part> const* parts) {
  if (!undoing_) return;
  auto k = std::find_if(kept_.begin(), kept_.end(),
                        [page_no](const Kept& x) { return x.page_no == page_no; });
  auto it = map_.find(page_no);
  if (k == kept_.end()) {
    Kept state;
    state.page_no = page_no;
    if (it != map_.end() && it->second->dirty) {
      state.dirty = true;
      state.unencoded = it->second->unencoded;
      state.role = it->second->role;
    }
    kept_.push_back(state);
    k = std::prev(kept_.end());
  }
  // A page clean or new at BeginUndo is dropped, one made by the encoder
  // made again; the others' bytes are kept as each step finds them, until
  // a step that may change any of them keeps them whole.
  if (!k->dirty || k->unencoded || k->whole) return;
  const uint8_t* bytes = it->second->bytes.data();
  const uint32_t size = page_size();
  auto keep = [&](Part p) {
    if (p.offset >= size) return;
    p.size = std::min(p.size, size - p.offset);
    kept_parts_.push_back(KeptBytes{page_no, p, kept_bytes_.size()});
    kept_bytes_.insert(kept_bytes_.end(), bytes + p.offset, bytes + p.offset + p.size);
  };
  if (parts == nullptr) {
    k->whole = true;
    keep(Part{0, size});
  } else {
    for (const Part& p : *parts) keep(p);
  }
}

void Pager::RollBack() {
  if (!undoing_) return;
  ++changes_;
  // The bytes kept, newest first, over what the change left (a page dirty
  // at BeginUndo stays dirty, and so held, all through the change).
  for (auto p = kept_parts_.rbegin(); p != kept_parts_.rend(); ++p) {
    auto it = map_.find(p->page_no);
    if (it == map_.end()) continue;
    std::memcpy(it->second->bytes.data() + p->part.offset, kept_bytes_.data() + p->at,
                p->part.size);
  }
  for (const Kept& k : kept_) {
    auto it = map_.find(k.page_no);
    if (it == map_.end()) continue;
    if (!k.dirty) {  // the file holds what the page was
      (it->second->dirty ? dirty_ : lru_).erase(it->second);
      map_.erase(it);
      continue;
    }
    Entry& e = *it->second;
    if (!e.dirty) {
      e.dirty = true;
      dirty_.splice(dirty_.end(), lru_, it->second);
    }
    e.unencoded = k.unencoded;
    e.role = k.role;
  }
  staged_end_ = kept_staged_end_;
  EndUndo();
}

void Pager::MarkUnencoded(uint32_t page_no) {
  ++changes_;
  auto it = map_.find(page_no);
  if (it != map_.end() && it->second->dirty) it->second->unencoded = true;
}

void Pager::ForgetClean() {
  ++changes_;
  for (const Entry& e : lru_) map_.erase(e.page_no);
  lru_.clear();
}

void Pager::Discard() {
  ++changes_;
  EndUndo();
  dirty_.clear();
  lru_.clear();
  map_.clear();
  staged_end_ = 0;
}

Status Pager::Read(uint32_t page_no, const uint8_t** data) {
  Result<List::iterator> it = Find(page_no, true);
  if (!it.ok()) return it.status();
  Status s = Encode(**it);
  if (!s.ok()) return s;
  *data = (*it)->bytes.data();
  return Status::Ok();
}

}  // namespace jet
