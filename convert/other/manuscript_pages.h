// The Manuscript reader's second pass: the temporary stream of the first
// pass cut into pages and columns, with headers, footers, kept blocks and
// notes, written as the final intermediate stream.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/streams.h"
#include "convert/other/manuscript_marks.h"

namespace vxr::conv::other {

// One page slot: 0 the document's page style, 1 the first page, 3 the page
// after a change, 4 even pages, 5 odd pages (2 and 6 as the document sets
// them). Heights in half-lines, edges in columns from the page's left edge.
struct PageSlot {
  int32_t pageLength = 132;
  int32_t top = 12, bottom = 12;
  int32_t headerDistance = 0, footerDistance = 0;
  int32_t left = 10, right = 75;
  std::string header, footer;  // code streams, copied as they stand
  bool defined = false;        // set by a page-style record of its own

  bool sameLayout(const PageSlot& o) const {
    return pageLength == o.pageLength && top == o.top && bottom == o.bottom && headerDistance == o.headerDistance &&
           footerDistance == o.footerDistance && left == o.left && right == o.right && header == o.header &&
           footer == o.footer;
  }
};

using PageSlots = std::array<PageSlot, 7>;

// The slots at the start, then those of each page-style change among the
// text (the page-break mark names the set that applies from its next page).
struct PageSetup {
  std::vector<PageSlots> sets = std::vector<PageSlots>(1);
};

// Reads the stream from io's input to FAh or its end and writes pages to
// io's output: 0, 2 (the stream is broken) or 8.
int lmPass2(Streams& io, const PageSetup& setup);

}  // namespace vxr::conv::other
