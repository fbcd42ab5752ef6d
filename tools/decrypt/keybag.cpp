/*
 * Reads a keybag's tag-length-value items into a Keybag and unwraps its class keys. ParseKeybag
 * walks the items in order and checks each length before reading. Header items fill the Keybag
 * directly. Each UUID after the first opens a ClassKey entry, which collects CLAS, WRAP, KTYP and
 * WPKY until the next UUID or the end, when FinishClass files it in the classes map. The
 * header-level checks run only after the last entry is closed. UnlockKeybag takes a parsed Keybag
 * and fills ClassKey::key for the entries whose WRAP carries the passcode bit.
 */
#include "tools/decrypt/keybag.h"

#include "platform/status.h"
#include "tools/decrypt/aes_key_wrap.h"
#include "tools/decrypt/byte_order.h"

namespace qm {
namespace {

// These are the tags whose value is a 4-byte big-endian number. RequiredLength pins them to 4
// bytes, so ParseKeybag can read them with ReadBe32 without a further check.
bool IsNumberTag(std::string_view tag) {
  return tag == "VERS" || tag == "TYPE" || tag == "WRAP" || tag == "ITER" || tag == "DPWT" ||
         tag == "DPIC" || tag == "CLAS" || tag == "KTYP";
}

// Required length of the value of `tag`, or 0 when any length is accepted.
size_t RequiredLength(std::string_view tag) {
  if (IsNumberTag(tag)) return 4;
  if (tag == "UUID") return 16;
  if (tag == "SALT" || tag == "DPSL") return 20;
  if (tag == "WPKY") return 40;
  return 0;
}

// Stores the reason only when the caller asked for one. The result is always kInvalidInput, so
// callers can return it directly.
int Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return kInvalidInput;
}

// Closes the class entry being read: it needs CLAS and WPKY, and its class must be new.
int FinishClass(Keybag* bag, ClassKey* entry, bool* open, bool hasClass, std::string* error) {
  // Nothing is open before the first class UUID, so the call at the end of parsing does nothing
  // for a keybag with only header items. The empty-classes check then rejects that case.
  if (!*open) return kOk;
  *open = false;
  if (!hasClass) return Fail(error, "keybag class entry without CLAS");
  if (entry->wrappedKey.empty()) {
    return Fail(error, "keybag class " + std::to_string(entry->protectionClass) + " without WPKY");
  }
  // emplace leaves the map unchanged and reports false when the class is already present, which
  // turns a repeated CLAS value into an error.
  if (!bag->classes.emplace(entry->protectionClass, *entry).second) {
    return Fail(error, "keybag class " + std::to_string(entry->protectionClass) + " appears twice");
  }
  return kOk;
}

}  // namespace

int ParseKeybag(std::string_view bytes, Keybag* out, std::string* error) {
  *out = Keybag{};
  bool hasSalt = false, hasIter = false, hasDpic = false, hasDpsl = false;
  bool inClass = false, classHasClas = false;
  ClassKey entry;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Every item starts with 8 header bytes. For example, 5 bytes left at pos is an error, not a
    // short read.
    if (bytes.size() - pos < 8) return Fail(error, "keybag truncated inside an item header");
    const std::string_view tag = bytes.substr(pos, 4);
    const uint32_t length = ReadBe32(bytes.data() + pos + 4);
    pos += 8;
    // The length is compared with the bytes remaining rather than with pos + length, so a length
    // near 2^32 cannot wrap the sum.
    if (length > bytes.size() - pos) {
      return Fail(error, "keybag item " + std::string(tag) + " crosses the end of the data");
    }
    const std::string_view value = bytes.substr(pos, length);
    pos += length;
    const size_t required = RequiredLength(tag);
    if (required != 0 && value.size() != required) {
      return Fail(error, "keybag item " + std::string(tag) + " has length " +
                             std::to_string(value.size()) + ", expected " +
                             std::to_string(required));
    }
    // Only number tags are decoded, and their length has just been forced to 4.
    const uint32_t number = IsNumberTag(tag) ? ReadBe32(value.data()) : 0;
    if (tag == "UUID") {
      // The first UUID names the keybag itself. Every later one closes the previous class entry
      // and opens a new one.
      if (out->uuid.empty()) {
        out->uuid = std::string(value);
        continue;
      }
      if (int rc = FinishClass(out, &entry, &inClass, classHasClas, error)) return rc;
      entry = ClassKey{};
      entry.uuid = std::string(value);
      inClass = true;
      classHasClas = false;
      continue;
    }
    // Inside a class entry, any tag other than these four is dropped, header tags such as SALT
    // included.
    if (inClass) {
      if (tag == "CLAS") {
        entry.protectionClass = number;
        classHasClas = true;
      } else if (tag == "WRAP") {
        entry.wrap = number;
      } else if (tag == "KTYP") {
        entry.keyType = number;
      } else if (tag == "WPKY") {
        entry.wrappedKey = std::string(value);
      }
      continue;
    }
    if (tag == "VERS") {
      out->version = number;
    } else if (tag == "TYPE") {
      out->type = number;
    } else if (tag == "HMCK") {
      out->hmck = std::string(value);
    } else if (tag == "WRAP") {
      out->wrap = number;
    } else if (tag == "SALT") {
      out->salt = std::string(value);
      hasSalt = true;
    } else if (tag == "ITER") {
      out->iterations = number;
      hasIter = true;
    } else if (tag == "DPWT") {
      out->dpwt = number;
    } else if (tag == "DPIC") {
      out->dpIterations = number;
      hasDpic = true;
    } else if (tag == "DPSL") {
      out->dpSalt = std::string(value);
      hasDpsl = true;
    } else if (tag == "CLAS" || tag == "WPKY" || tag == "KTYP") {
      return Fail(error, "keybag item " + std::string(tag) + " before the first class entry");
    }
  }
  // Closes the last entry, which has no following UUID to close it.
  if (int rc = FinishClass(out, &entry, &inClass, classHasClas, error)) return rc;
  if (!hasSalt || !hasIter) return Fail(error, "keybag without SALT or ITER");
  // A count of 0 or one above kMaxKeybagIterations is refused. For example, ITER 10000 passes and
  // ITER 0 fails.
  if (out->iterations == 0 || out->iterations > kMaxKeybagIterations) {
    return Fail(error, "keybag ITER out of range: " + std::to_string(out->iterations));
  }
  // DPIC and DPSL are the count and salt of the same step, so either both are present or neither
  // is.
  if (hasDpic != hasDpsl) return Fail(error, "keybag has only one of DPIC and DPSL");
  if (hasDpic && (out->dpIterations == 0 || out->dpIterations > kMaxKeybagIterations)) {
    return Fail(error, "keybag DPIC out of range: " + std::to_string(out->dpIterations));
  }
  out->hasDoubleProtection = hasDpic;
  if (out->classes.empty()) return Fail(error, "keybag holds no class keys");
  return kOk;
}

int UnlockKeybag(Keybag* keybag, std::string_view passcodeKey) {
  bool any = false;
  // Entries without the passcode bit keep an empty key.
  for (auto& [cls, entry] : keybag->classes) {
    if ((entry.wrap & kWrapPasscode) == 0) continue;
    // A wrong passcode key shows up as a failed unwrap. The entry's partial key is cleared and the
    // loop stops at once.
    if (!AesKeyUnwrap(passcodeKey, entry.wrappedKey, &entry.key)) {
      entry.key.clear();
      return kWrongPassword;
    }
    any = true;
  }
  // A keybag with no passcode-wrapped class cannot be unlocked by any password, so it counts as
  // invalid input rather than success.
  return any ? kOk : kInvalidInput;
}

}  // namespace qm
