// Changing a table definition in place (see table_patch.h).

#include "jet/table_patch.h"

#include <algorithm>

#include "jet/format.h"

namespace jet {

Status PatchDefinition(PageWriter* w, const TableDef& def,
                       const std::vector<std::pair<size_t, uint32_t>>& fields) {
  const uint32_t ps = w->pager()->page_size();
  const format::Layout& L = w->layout();
  // Where each byte of the fields goes: page i of the chain, offset there.
  auto place = [&](size_t at, size_t* i) {
    *i = 0;
    if (at >= ps) {
      at -= ps;
      *i = 1 + at / (ps - L.tdef_continuation);
      at = L.tdef_continuation + at % (ps - L.tdef_continuation);
    }
    return static_cast<uint32_t>(at);
  };
  // Each page of the chain is changed once, over the bytes from the first
  // field byte on it to the last. Mostly every field is on the first page.
  size_t lo = ps, hi = 0;
  for (const auto& field : fields) {
    lo = std::min(lo, field.first);
    hi = std::max(hi, field.first + 4);
  }
  // When every field ends within the first page, the stream offsets are that page's own offsets,
  // so one span from lo to hi covers all fields.
  if (hi <= ps && !def.def_pages.empty()) {
    Result<uint8_t*> page =
        w->ModifyParts(def.def_pages[0], kRoleDefHead,
                       {{static_cast<uint32_t>(lo), static_cast<uint32_t>(hi - lo)}});
    if (!page.ok()) return page.status();
    for (const auto& [offset, value] : fields) format::Store32(*page + offset, value);
    return Status::Ok();
  }
  // kNone marks a page no field byte falls on; each span is a [first, end) range of page offsets.
  constexpr uint32_t kNone = ~uint32_t{0};
  std::vector<std::pair<uint32_t, uint32_t>> spans(def.def_pages.size(), {kNone, 0});
  // Placed byte by byte because a 4-byte field may straddle two pages.
  for (const auto& field : fields) {
    for (size_t k = 0; k < 4; ++k) {
      size_t i = 0;
      const uint32_t at = place(field.first + k, &i);
      // A byte beyond the chain's last page means the field lies past the definition.
      if (i >= def.def_pages.size()) return Corrupt("table definition chain");
      spans[i].first = std::min(spans[i].first, at);
      spans[i].second = std::max(spans[i].second, at + 1);
    }
  }
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].first == kNone) continue;
    // Only the chain's first page takes the head role.
    Result<uint8_t*> page = w->ModifyParts(def.def_pages[i], i == 0 ? kRoleDefHead : kRoleDef,
                                           {{spans[i].first, spans[i].second - spans[i].first}});
    if (!page.ok()) return page.status();
    // Each field's four bytes are written separately, only those placed on page i, so a straddling
    // field is finished when the next page is handled.
    for (const auto& [offset, value] : fields) {
      uint8_t b[4];
      format::Store32(b, value);
      for (size_t k = 0; k < 4; ++k) {
        size_t on = 0;
        const uint32_t at = place(offset + k, &on);
        if (on == i) (*page)[at] = b[k];
      }
    }
  }
  return Status::Ok();
}

Result<std::vector<uint8_t>> DefinitionStream(PageWriter* w, const TableDef& def) {
  const format::Layout& L = w->layout();
  std::vector<uint8_t> stream;
  for (size_t i = 0; i < def.def_pages.size(); ++i) {
    std::vector<uint8_t> p;
    Status s = w->Get(def.def_pages[i], &p);
    if (!s.ok()) return s;
    // Continuation headers are dropped but the first page keeps its own, so offsets match place()
    // and EncodeTableDef's stream.
    stream.insert(stream.end(), p.begin() + (i == 0 ? 0 : L.tdef_continuation), p.end());
  }
  if (stream.size() < L.tdef_real_index_start) return Corrupt("table definition");
  return stream;
}

Result<size_t> RealIndexBlockOffset(PageWriter* w, const TableDef& def) {
  Result<std::vector<uint8_t>> joined = DefinitionStream(w, def);
  if (!joined.ok()) return joined.status();
  return RealIndexBlockAt(joined.value(), w->layout());
}

}  // namespace jet
