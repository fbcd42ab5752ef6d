// Key derivation, key wrap and the CBC stream against published vectors and direct OpenSSL calls.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "tests/decrypt/test_backup.h"
#include "tools/decrypt/aes_cbc_stream.h"
#include "tools/decrypt/aes_key_wrap.h"
#include "tools/decrypt/key_derivation.h"

namespace qm {
namespace {

// Lowercase hex of each byte, high nibble first, so byte 0xAB gives "ab". The output is twice the
// input length.
std::string Hex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string Unhex(std::string_view hex) {
  std::string out;
  // Takes two characters at a time; an odd trailing character is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Reference PBKDF2 computed directly by OpenSSL with the given digest. The output is always 32
// bytes, matching the passcode key's length.
std::string OpenSslPbkdf2(const EVP_MD* md, std::string_view pw, std::string_view salt,
                          int iterations) {
  std::string out(32, '\0');
  PKCS5_PBKDF2_HMAC(pw.data(), static_cast<int>(pw.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()),
                    static_cast<int>(salt.size()), iterations, md, 32,
                    reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

struct Pbkdf2Vector {
  std::string password;
  std::string salt;
  uint32_t iterations;
  const char* expectedHex;  // RFC 6070 output (its first bytes for dkLen below 32)
};

// RFC 6070 PBKDF2-HMAC-SHA1 vectors. The passcode key is 32 bytes; PBKDF2 output blocks are
// independent, so the vector's bytes are the key's first bytes.
TEST(KeyDerivation, SingleStepMatchesRfc6070AndOpenSsl) {
  const Pbkdf2Vector vectors[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
       "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Pbkdf2Vector& v : vectors) {
    Keybag bag;
    bag.salt = v.salt;
    bag.iterations = v.iterations;
    std::string key;
    ASSERT_TRUE(DerivePasscodeKey(v.password, bag, &key));
    ASSERT_EQ(key.size(), 32u);
    const std::string expected = v.expectedHex;
    // Only the vector's length is compared; for example a 20-byte vector gives 40 hex digits,
    // checked against the first 40 of the key's 64. The full 32-byte key is then checked against
    // OpenSSL.
    EXPECT_EQ(Hex(key).substr(0, expected.size()), expected) << v.password << " " << v.iterations;
    EXPECT_EQ(key, OpenSslPbkdf2(EVP_sha1(), v.password, v.salt, static_cast<int>(v.iterations)));
  }
}

TEST(KeyDerivation, DoubleStepChainsSha256ThenSha1) {
  // PBKDF2-HMAC-SHA256("password", "salt") published outputs for 1 and 4096 rounds.
  std::string inner;
  // The SHA-256 step is checked by itself first, so a failure further down points at the chaining
  // rather than at this inner step.
  ASSERT_TRUE(Pbkdf2HmacSha256("password", "salt", 1, 32, &inner));
  EXPECT_EQ(Hex(inner), "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
  ASSERT_TRUE(Pbkdf2HmacSha256("password", "salt", 4096, 32, &inner));
  EXPECT_EQ(Hex(inner), "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");

  Keybag bag;
  bag.hasDoubleProtection = true;
  // Different seeds and round counts keep the two salts and the two rounds distinct. Swapping the
  // steps, or their salts or rounds, would then give a different key.
  bag.dpSalt = test::PatternBytes(20, 1);
  bag.dpIterations = 7;
  bag.salt = test::PatternBytes(20, 2);
  bag.iterations = 5;
  std::string key;
  ASSERT_TRUE(DerivePasscodeKey("correct horse", bag, &key));
  // The expected key is a SHA-256 PBKDF2 of the passcode over dpSalt for 7 rounds. Its 32-byte
  // output is the password of a SHA-1 PBKDF2 over salt for 5 rounds.
  const std::string expected = OpenSslPbkdf2(
      EVP_sha1(), OpenSslPbkdf2(EVP_sha256(), "correct horse", bag.dpSalt, 7), bag.salt, 5);
  EXPECT_EQ(key, expected);
}

struct WrapVector {
  const char* kek;
  const char* key;
  const char* wrapped;
};

// RFC 3394 section 4 vectors 4.1, 4.3 and 4.6.
TEST(AesKeyWrap, MatchesRfc3394Vectors) {
  const WrapVector vectors[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "64e8c3f9ce0f5ba263e9777905818a2a93c8191e7d6e8ae7"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f",
       "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"},
  };
  // Each vector is wrapped and then unwrapped. Wrapped output is 8 bytes longer than the key: 16
  // bytes give 24, and 32 give 40.
  for (const WrapVector& v : vectors) {
    std::string wrapped, unwrapped;
    ASSERT_TRUE(AesKeyWrap(Unhex(v.kek), Unhex(v.key), &wrapped));
    EXPECT_EQ(Hex(wrapped), v.wrapped);
    ASSERT_TRUE(AesKeyUnwrap(Unhex(v.kek), Unhex(v.wrapped), &unwrapped));
    EXPECT_EQ(Hex(unwrapped), v.key);
  }
}

TEST(AesKeyWrap, RejectsWrongKeyAndBadLengths) {
  const std::string kek = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string wrapped =
      Unhex("28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21");
  std::string out;
  std::string otherKek = kek;
  // Flips one bit in the last byte of the 32-byte KEK.
  otherKek[31] ^= 1;
  EXPECT_FALSE(AesKeyUnwrap(otherKek, wrapped, &out));  // integrity check fails
  std::string flipped = wrapped;
  // A single flipped bit inside the wrapped data must also be rejected.
  flipped[20] ^= 0x40;
  EXPECT_FALSE(AesKeyUnwrap(kek, flipped, &out));
  EXPECT_FALSE(AesKeyUnwrap(kek, wrapped.substr(0, 39), &out));  // not a multiple of 8
  EXPECT_FALSE(AesKeyUnwrap(kek, wrapped.substr(0, 16), &out));  // too short
  EXPECT_FALSE(AesKeyUnwrap(kek.substr(0, 20), wrapped, &out));  // no such AES key size
  EXPECT_FALSE(AesKeyUnwrap(kek, "", &out));
}

TEST(AesCbcStream, ChunkedDecryptionMatchesOneShotAndChecksPadding) {
  const std::string key = test::PatternBytes(32, 9);
  // The lengths cover empty input, less than one block, exactly one block, just over one block,
  // and many blocks.
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 4097u}) {
    const std::string plain = test::PatternBytes(length, static_cast<uint32_t>(length));
    std::string cipher;
    ASSERT_TRUE(AesCbcEncrypt(key, plain, &cipher));
    // Padding adds a whole block when the length is already a multiple of 16. So 0 and 15 bytes
    // give 16, while 16, 17 and 4097 bytes give 32, 32 and 4112.
    EXPECT_EQ(cipher.size(), (length / 16 + 1) * 16);
    // Chunks of 1, 7 and 33 do not divide the 16-byte block, so the stream must carry partial
    // blocks from one Update call to the next.
    for (size_t chunk : {1u, 7u, 16u, 33u}) {
      AesCbcStream stream;
      ASSERT_TRUE(stream.Init(key, AesCbcStream::Direction::kDecrypt));
      std::string out;
      for (size_t at = 0; at < cipher.size(); at += chunk) {
        ASSERT_TRUE(stream.Update(std::string_view(cipher).substr(at, chunk), &out));
      }
      ASSERT_TRUE(stream.Final(&out));
      EXPECT_EQ(out, plain) << length << " in chunks of " << chunk;
    }
  }
  // For these fixed inputs a cut ciphertext or another key leaves wrong padding behind.
  std::string cipher, out;
  ASSERT_TRUE(AesCbcEncrypt(key, test::PatternBytes(100, 3), &cipher));
  // Removing 16 bytes keeps whole blocks, so only the padding can reveal the cut. Removing 1 byte
  // leaves a partial block. Key seed 4 differs from seed 9 used to encrypt.
  EXPECT_FALSE(AesCbcDecrypt(key, cipher.substr(0, cipher.size() - 16), &out));
  EXPECT_FALSE(AesCbcDecrypt(key, cipher.substr(0, cipher.size() - 1), &out));
  EXPECT_FALSE(AesCbcDecrypt(test::PatternBytes(32, 4), cipher, &out));
}

}  // namespace
}  // namespace qm
