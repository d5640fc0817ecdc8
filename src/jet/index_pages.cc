// The decoded index pages of a database (see index_pages.h): their encoder
// and taking a change's nodes back.

#include "jet/index_pages.h"

namespace jet {

void IndexNodes::InstallEncoder(Pager* pager, bool jet4) {
  if (pager->has_encoder()) return;
  pager->set_encoder([this, pager, jet4](uint32_t page, uint8_t* bytes) -> Status {
    auto it = nodes_.find(page);
    // A page released after it changed keeps the bytes it had: nothing
    // points to it any more.
    if (it == nodes_.end()) return Status::Ok();
    return EncodeIndexPage(it->second, jet4, pager->page_size(), bytes);
  });
}

void IndexNodes::RollBack(Pager* pager) {
  if (!undoing_) return;
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    NodeUndo& u = *it;
    if (u.kind == NodeUndo::kWhole) {
      if (u.node) {
        nodes_[u.page] = std::move(*u.node);
      } else {
        nodes_.erase(u.page);
      }
      continue;
    }
    auto n = nodes_.find(u.page);
    if (n == nodes_.end()) continue;
    std::vector<IndexEntry>& entries = n->second.entries;
    const auto at = entries.begin() + static_cast<std::ptrdiff_t>(u.at);
    if (u.kind == NodeUndo::kInserted) {
      entries.erase(at);
    } else if (u.kind == NodeUndo::kErased) {
      entries.insert(at, std::move(u.entry));
    } else {
      at->key = std::move(u.entry.key);
      at->row = u.entry.row;
    }
    n->second.prefix = u.prefix;
  }
  for (uint32_t page : byte_pages_) nodes_.erase(page);
  // A page the change had encoded is made from the node again.
  for (const NodeUndo& u : undo_) {
    if (nodes_.count(u.page)) pager->MarkUnencoded(u.page);
  }
  EndUndo();
}

}  // namespace jet
