#pragma once

#include <string_view>

namespace signlib {

// The simple (one-to-one) Unicode upper-case mapping of ASCII, Latin-1 Supplement, Latin
// Extended-A, the Greek letters (with tonos and final sigma) and Cyrillic U+0430..U+052F;
// every other code point maps to itself: U+00E4 -> U+00C4, U+00FF -> U+0178, U+00DF -> U+00DF.
char32_t simpleUpperCase(char32_t codePoint);

// The order in which folders list their names: each name upper-cased (UTF-8 sequences by
// simpleUpperCase, bytes that are no UTF-8 sequence as they are, A to Z upper-cased) and
// compared code point by code point, a shorter name before one it begins; names equal but for
// letter case follow their bytes. "101-10.jpg" < "101.jpg" < "1010-68.jpg" < "102.jpg",
// "a.jp" < "A.jpg" < "b.jpg" < "_x.jpg".
bool nameLess(std::string_view left, std::string_view right);

} // namespace signlib
