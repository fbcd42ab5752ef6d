/*
 * Produces a TLV keybag: header items first, then one entry per protection class from 1 to 11.
 * Each entry holds a random 32-byte class key, wrapped with the passcode key derived from the
 * password and fresh salts. The Keybag struct is filled only so that DerivePasscodeKey sees the
 * same salts and counts the written bag carries. The unwrapped class keys are returned for
 * wrapping per-file keys.
 */
#include "tools/encrypt/keybag_builder.h"

#include <openssl/rand.h>

#include "tools/decrypt/aes_key_wrap.h"
#include "tools/decrypt/byte_order.h"
#include "tools/decrypt/key_derivation.h"
#include "tools/decrypt/keybag.h"

namespace qm {
namespace {

bool RandomBytes(size_t n, std::string* out) {
  out->assign(n, '\0');
  return RAND_bytes(reinterpret_cast<unsigned char*>(out->data()), static_cast<int>(n)) == 1;
}

// Each item is a 4-byte tag, a big-endian 32-bit length and the value. For example, ITER 10000
// becomes "ITER", 00 00 00 04, 00 00 27 10.
void AppendItem(std::string* out, const char* tag, std::string_view value) {
  out->append(tag, 4);
  AppendBe32(out, static_cast<uint32_t>(value.size()));
  out->append(value);
}

void AppendNumber(std::string* out, const char* tag, uint32_t value) {
  std::string v;
  AppendBe32(&v, value);
  AppendItem(out, tag, v);
}

}  // namespace

bool BuildKeybag(std::string_view password, const KeybagSpec& spec, BuiltKeybag* out) {
  Keybag bag;
  bag.hasDoubleProtection = spec.doubleProtection;
  bag.iterations = spec.iterations;
  bag.dpIterations = spec.dpIterations;
  std::string uuid, hmck;
  // Salts are drawn before derivation because the passcode key depends on them. dpSalt is drawn
  // even without double protection, but it is written only with it.
  if (!RandomBytes(16, &uuid) || !RandomBytes(40, &hmck) || !RandomBytes(20, &bag.salt) ||
      !RandomBytes(20, &bag.dpSalt)) {
    return false;
  }
  std::string passcodeKey;
  if (!DerivePasscodeKey(password, bag, &passcodeKey)) return false;

  std::string& b = out->bytes;
  b.clear();
  out->classKeys.clear();
  // Version 4 marks a bag carrying the DPWT/DPIC/DPSL items; version 3 a bag without them.
  AppendNumber(&b, "VERS", spec.doubleProtection ? 4 : 3);
  AppendNumber(&b, "TYPE", 1);
  AppendItem(&b, "UUID", uuid);
  AppendItem(&b, "HMCK", hmck);
  AppendNumber(&b, "WRAP", 0);
  AppendItem(&b, "SALT", bag.salt);
  AppendNumber(&b, "ITER", spec.iterations);
  if (spec.doubleProtection) {
    AppendNumber(&b, "DPWT", 1);
    AppendNumber(&b, "DPIC", spec.dpIterations);
    AppendItem(&b, "DPSL", bag.dpSalt);
  }
  for (uint32_t cls = kFirstKeybagClass; cls <= kLastKeybagClass; ++cls) {
    std::string classUuid, key, wrapped;
    if (!RandomBytes(16, &classUuid) || !RandomBytes(32, &key) ||
        !AesKeyWrap(passcodeKey, key, &wrapped)) {
      return false;
    }
    AppendItem(&b, "UUID", classUuid);
    AppendNumber(&b, "CLAS", cls);
    AppendNumber(&b, "WRAP", kWrapPasscode);
    AppendNumber(&b, "KTYP", 0);
    AppendItem(&b, "WPKY", wrapped);
    // On any failure inside this loop, out already holds a partial bag and some class keys.
    out->classKeys[cls] = key;
  }
  return true;
}

}  // namespace qm
