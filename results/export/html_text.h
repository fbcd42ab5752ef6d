// Record text made safe for an HTML page: every text a record carries is shown as text, never
// read as markup.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// UTF-8 of `text` with & < > " ' written as character references.
std::string HtmlEscape(std::u16string_view text);

// As HtmlEscape, and every line break ("\r\n", "\n" or a lone "\r") becomes "<br />", so
// multi-line texts keep their lines on the page.
std::string HtmlEscapeKeepBreaks(std::u16string_view text);

// A relative path (UTF-8, '/'-separated) as a URL path: every byte other than the letters,
// digits, '-', '.', '_', '~' and '/' is percent-encoded, so the result stands in an attribute as
// it is and a browser finds the file whatever its name holds ('#', '?', '%', spaces, non-ASCII).
std::string UrlPath(std::string_view relative);

}  // namespace qm
