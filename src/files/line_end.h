// The line end that a channel writes after each line.
#pragma once

namespace kestrin {

// CR LF is the program's own; LF alone is what a text saved on Linux
// holds, and routine files cut from such a text keep it.
enum class LineEnd : unsigned char { CrLf, Lf };

}  // namespace kestrin
