// Read access to the pages of an open Access file.
//
// The structures stored on pages (table definitions, data rows, index trees)
// are read through this interface, so that they can be read without the file
// layer open beside them and tested on pages held in memory.

#ifndef NUVADRI_JET_PAGE_SOURCE_H_
#define NUVADRI_JET_PAGE_SOURCE_H_

#include <cstdint>

#include "jet/status.h"

namespace jet {

class PageSource {
 public:
  virtual ~PageSource() = default;
  // Points *data at page_size() bytes of page page_no. The bytes stay valid
  // until the next call to Read on this source.
  virtual Status Read(uint32_t page_no, const uint8_t** data) = 0;
  virtual uint32_t page_size() const = 0;
  virtual bool jet4() const = 0;
};

}  // namespace jet

#endif  // NUVADRI_JET_PAGE_SOURCE_H_
