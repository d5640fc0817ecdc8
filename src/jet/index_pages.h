// The decoded index pages of one database (DatabaseState::index_nodes):
// read and decoded once, changed as nodes by the index trees
// (index_tree.h), and encoded only when the pager writes or reads them (the
// encoder installed into the pager, InstallEncoder); and their part of a
// change's undo record.
//
// Invariants: a page is changed either as bytes (through the page writer,
// which drops its node first: Drop) or as a node, never both at once; a
// page dropped from here while an undo record is kept was kept first, so
// RollBack puts back every node as it was at BeginUndo.

#ifndef NUVADRI_JET_INDEX_PAGES_H_
#define NUVADRI_JET_INDEX_PAGES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jet/index_node.h"
#include "jet/pager.h"
#include "jet/status.h"

namespace jet {

class IndexNodes {
 public:
  size_t size() const { return nodes_.size(); }
  // Drops every node (nothing read before is trusted).
  void clear() { nodes_.clear(); }

  // The decoded page, read through pager when it is not held yet. Stays
  // valid until the page is dropped or the nodes cleared.
  Result<IndexPage*> Node(Pager* pager, bool jet4, uint32_t page) {
    auto it = nodes_.find(page);
    if (it != nodes_.end()) return &it->second;
    const uint8_t* d = nullptr;
    Status s = pager->Read(page, &d);
    if (!s.ok()) return s;
    Result<IndexPage> node = DecodeIndexPage(d, pager->page_size(), jet4);
    if (!node.ok()) return node.status();
    return &(nodes_[page] = std::move(node.value()));
  }
  // An empty node for a new page (kept for RollBack).
  IndexPage* NewNode(uint32_t page) {
    KeepNode(page);
    return &(nodes_[page] = IndexPage());
  }

  // Before page changes as bytes (or is handed out or given back): its
  // node goes. A decoded page is kept whole (KeepNode); one not decoded now
  // was not at BeginUndo either (every page dropped from the nodes in the
  // change was kept first), so RollBack only drops whatever the change
  // decoded of it afterwards.
  void Drop(uint32_t page) {
    if (undoing_) {
      if (nodes_.count(page)) {
        KeepNode(page);
      } else {
        byte_pages_.push_back(page);
      }
    }
    nodes_.erase(page);
  }

  // Installs into pager the encoder that makes a changed page's bytes from
  // its node, unless it has one.
  void InstallEncoder(Pager* pager, bool jet4);

  // Taking a change back (with Pager::BeginUndo): from BeginUndo on, each
  // node is kept as it was before its first change (KeepNode) or, for the
  // one-entry steps below, the step is noted with what it replaced.
  // RollBack undoes the notes newest first and marks the pages made from a
  // node put back for encoding again in pager.
  void BeginUndo() {
    undoing_ = true;
    ClearUndo();
  }
  void EndUndo() {
    undoing_ = false;
    ClearUndo();
  }
  void RollBack(Pager* pager);
  void KeepNode(uint32_t page) {
    if (!undoing_ || KeptWhole(page)) return;
    kept_whole_.push_back(page);
    auto it = nodes_.find(page);
    NodeUndo u;
    u.page = page;
    if (it != nodes_.end()) u.node = it->second;
    undo_.push_back(std::move(u));
  }

  // One-entry changes of the node on page, noted for RollBack without
  // keeping the whole page. Each keeps node's prefix too, which the change
  // may set again afterwards.
  void InsertEntry(uint32_t page, IndexPage* node, size_t at, IndexEntry e) {
    Note(NodeUndo::kInserted, page, *node, at);
    node->entries.insert(node->entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
  }
  void EraseEntry(uint32_t page, IndexPage* node, size_t at) {
    const auto it = node->entries.begin() + static_cast<std::ptrdiff_t>(at);
    if (NodeUndo* u = Note(NodeUndo::kErased, page, *node, at)) u->entry = std::move(*it);
    node->entries.erase(it);
  }
  // Gives the entry at the key and row of from.
  void SetEntry(uint32_t page, IndexPage* node, size_t at, const IndexEntry& from) {
    IndexEntry& e = node->entries[at];
    if (NodeUndo* u = Note(NodeUndo::kSet, page, *node, at)) {
      u->entry.key = std::move(e.key);
      u->entry.row = e.row;
    }
    e.key = from.key;
    e.row = from.row;
  }

 private:
  // One note of the undo record: a whole page as it was (absent when it was
  // not decoded), or one step on its entries with the prefix before it.
  struct NodeUndo {
    enum Kind : uint8_t { kWhole, kInserted, kErased, kSet };
    Kind kind = kWhole;
    uint32_t page = 0;
    size_t at = 0;
    uint32_t prefix = 0;
    IndexEntry entry;               // kErased: the entry; kSet: its key and row before
    std::optional<IndexPage> node;  // kWhole
  };
  // The note of a step, or null when no undo record is kept or the whole
  // page is (which a step after it needs no note to restore).
  NodeUndo* Note(NodeUndo::Kind kind, uint32_t page, const IndexPage& node, size_t at) {
    if (!undoing_ || KeptWhole(page)) return nullptr;
    NodeUndo& u = undo_.emplace_back();
    u.kind = kind;
    u.page = page;
    u.at = at;
    u.prefix = node.prefix;
    return &u;
  }
  void ClearUndo() {
    undo_.clear();
    kept_whole_.clear();
    byte_pages_.clear();
  }

  // (A change keeps a few pages whole: a list is searched faster than a
  // set is built.)
  bool KeptWhole(uint32_t page) const {
    return std::find(kept_whole_.begin(), kept_whole_.end(), page) != kept_whole_.end();
  }

  std::unordered_map<uint32_t, IndexPage> nodes_;
  bool undoing_ = false;
  std::vector<NodeUndo> undo_;        // oldest first
  std::vector<uint32_t> kept_whole_;  // pages with a kWhole note
  std::vector<uint32_t> byte_pages_;  // pages changed as bytes, not decoded then
};

}  // namespace jet

#endif  // NUVADRI_JET_INDEX_PAGES_H_
