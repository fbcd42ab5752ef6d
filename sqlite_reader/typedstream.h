// The plain text of an attributed string archived in the typedstream format (NSArchiver), as the
// messages database keeps message bodies in `attributedBody`.
//
// A typedstream is little-endian: a version byte (4), the signature "streamtyped" (a length byte
// and the bytes), the system version (an integer), then values. Every value is preceded by its
// Objective-C type encoding ("@" an object, "+" counted bytes, "i" an integer, "*" a C string,
// ...). Integers are one signed byte, or 0x81 and two bytes, or 0x82 and four bytes. Type
// encodings, class names and C strings are shared strings: 0x84 introduces a new one (a length and
// the bytes), 0x85 stands for none, anything else refers back to an earlier one by number.
// Objects and classes are numbered together the same way: 0x84 introduces a new object (its
// class, then its values until 0x86) or a new class (its name, its version, then its
// superclass, ending with 0x85). An attributed string archives its string first: an NSString
// object whose one value is the text as counted UTF-8 bytes ("+").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm {

// The text of the attributed string archived in `data`: true, with the string's bytes (UTF-8 as
// stored, not checked) in `utf8`, when `data` is a typedstream whose root object is an attributed
// string and its string could be read. Every length and reference is checked against the data.
bool ArchivedStringText(const uint8_t* data, size_t size, std::string& utf8);

}  // namespace qm
