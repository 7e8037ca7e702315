#pragma once
// The number at the start of a text, as the window descriptor's fields are read.
//
//  - Leading spaces, tabs and LF bytes are skipped.
//  - "&H" (hex), "&O" or "&Q" (octal), "&B" (binary), letters in either case, and a bare
//    "&" followed by octal digits start a number in another base. No sign goes with them.
//  - Otherwise: an optional sign, decimal digits, an optional "." with more digits and an
//    optional exponent (E or D in either case, an optional sign, digits).
//  - Reading stops at the first byte that cannot continue the number; no digits give 0.
//
// Never an error. The result is the 32-bit float nearest to the number written. A number
// too large for a float gives infinity with its sign, so that converting it to an integer
// later fails with error 6 as any overflow does; one too small to be told from 0 gives 0.

#include <string_view>

namespace intro {

float numberValue(std::string_view text);

}  // namespace intro
