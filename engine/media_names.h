// Names and app keys of the file-category records.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The text after the last '/' of a manifest key (the whole key when it has none), as UTF-16.
std::u16string MediaBaseName(std::string_view key);

// `base` cut at its last '.', then '.' and `extension` in upper case: IMG_0042.HEIC whose content
// is JPEG becomes IMG_0042.JPG. A name without '.' keeps all of it.
std::u16string RetypedName(std::u16string_view base, std::string_view extension);

// The app of an AppDomain key: the text after the first "com." (or, when the key has none, the
// first "net.") up to the next '-' or the end, e.g. "burbn.instagram" for
// AppDomain-com.burbn.instagram-Documents/a.jpg; "other" when the key has neither.
std::u16string AppKeyOf(std::string_view key);

}  // namespace qm
