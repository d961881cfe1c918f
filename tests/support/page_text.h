// Reading text back from a page: each 8 x 16 cell is matched against the glyphs of the 8 x 16
// font in any two colours. A one-colour cell reads as a blank; a cell that is no glyph as '\0'.
#pragma once

#include <string>

#include "screen/screen.h"

namespace ulm::testing {

std::string page_text(const ScreenImage& page, int row, int col, int length);
// A whole text row, 80 cells, with trailing blanks removed.
std::string page_row(const ScreenImage& page, int row);

}  // namespace ulm::testing
