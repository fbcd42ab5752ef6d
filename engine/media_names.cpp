#include "engine/media_names.h"

#include "platform/utf.h"

namespace qm {

std::u16string MediaBaseName(std::string_view key) {
  const size_t slash = key.rfind('/');
  return Utf8ToUtf16(slash == std::string_view::npos ? key : key.substr(slash + 1));
}

std::u16string RetypedName(std::u16string_view base, std::string_view extension) {
  const size_t dot = base.rfind(u'.');
  std::u16string name(dot == std::u16string_view::npos ? base : base.substr(0, dot));
  name += u'.';
  for (const char c : extension)
    name += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name;
}

std::u16string AppKeyOf(std::string_view key) {
  size_t at = key.find("com.");
  if (at == std::string_view::npos) at = key.find("net.");
  if (at == std::string_view::npos) return u"other";
  const std::string_view rest = key.substr(at + 4);
  return Utf8ToUtf16(rest.substr(0, rest.find('-')));
}

}  // namespace qm
