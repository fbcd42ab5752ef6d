#include "engine/sha1.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <random>

#include "engine/file_ids.h"

namespace qm {
namespace {

std::string OpenSslSha1Hex(std::string_view bytes) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

// Every length around the block and padding boundaries, then larger random inputs.
TEST(Sha1, MatchesOpenSslOnManyLengths) {
  std::mt19937 rng(12345);
  std::string data;
  for (size_t len = 0; len <= 300; ++len) {
    data.resize(len);
    for (char& c : data)
      c = static_cast<char>(rng());
    ASSERT_EQ(Sha1Hex(data), OpenSslSha1Hex(data)) << "length " << len;
  }
  for (size_t len : {1000u, 4095u, 4096u, 65537u, 1000003u}) {
    data.resize(len);
    for (char& c : data)
      c = static_cast<char>(rng());
    ASSERT_EQ(Sha1Hex(data), OpenSslSha1Hex(data)) << "length " << len;
  }
}

TEST(Sha1, KnownVectors) {
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex("HomeDomain-Library/SMS/sms.db"), "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
  // Zero bytes are hashed like any other.
  EXPECT_EQ(Sha1Hex(std::string_view("a\0b", 3)), OpenSslSha1Hex(std::string_view("a\0b", 3)));
}

TEST(Sha1, FixedFileIdsAreTheHashesOfTheirKeys) {
  for (const FixedFile& f : kFixedFiles)
    EXPECT_EQ(Sha1Hex(f.key), f.fileId) << f.key;
}

}  // namespace
}  // namespace qm
