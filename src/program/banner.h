// The block-letter art of the title screen: KESTRIN in eight rows.
#pragma once

#include <array>
#include <string>

namespace kestrin {

// The eight art rows as code page 437 texts, each printed from column 1
// (leading blanks included, no trailing blanks).  K and T stand seven
// rows tall (art rows 1 to 7), the other letters five (rows 3 to 7); row
// 8 holds the shadow under the letters and then "  Version 3".
// Strokes are ▒, with a drop shadow one column to the right and half a
// row down: █ beside a vertical stroke, ▄ beside the top of one, ▀ under
// a horizontal one.  Columns 13 to 38 of rows 1 and 2 stay blank for
// the maker's line.
const std::array<std::string, 8>& bannerRows();

}  // namespace kestrin
