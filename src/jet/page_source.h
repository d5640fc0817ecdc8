// Read access to the pages of an open Access file.
//
// The structures stored on pages (table definitions, data rows, index trees)
// are read through this interface, so that they can be read without the file
// layer open beside them and tested on pages held in memory.

#ifndef NUVADRI_JET_PAGE_SOURCE_H_
#define NUVADRI_JET_PAGE_SOURCE_H_

#include <cstdint>
#include <limits>

#include "jet/status.h"

namespace jet {

class PageSource {
 public:
  // What page_count() says when the source cannot tell.
  static constexpr uint32_t kUnknownPageCount = std::numeric_limits<uint32_t>::max();

  virtual ~PageSource() = default;
  // Points *data at page_size() bytes of page page_no. The bytes stay valid
  // until the next call to Read on this source.
  virtual Status Read(uint32_t page_no, const uint8_t** data) = 0;
  virtual uint32_t page_size() const = 0;
  virtual bool jet4() const = 0;

  // Copies the count pages from first on into buf (count * page_size()
  // bytes), each as Read would show it, without keeping them: a source with
  // a cache serves the pages it holds from there and reads the others past
  // it, so that a scan passing over many pages once does not push out the
  // pages in use. Fails as Read does for the first page it cannot give.
  virtual Status ReadPages(uint32_t first, uint32_t count, uint8_t* buf);
  // Pages in the source, or kUnknownPageCount.
  virtual uint32_t page_count() const { return kUnknownPageCount; }
  // Grows whenever a page may read differently than before (it was
  // changed, or dropped to be read from the file again). A copy of a page
  // holds what Read shows for as long as the count stays where it was when
  // the copy was taken. A source whose pages never change keeps it at 0.
  virtual uint64_t change_count() const { return 0; }
};

}  // namespace jet

#endif  // NUVADRI_JET_PAGE_SOURCE_H_
