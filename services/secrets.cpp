/*
 * Makes random identifiers and digests as text, with the kernel as the source of randomness and
 * OpenSSL for the hashes. Raw bytes from randomBytes() and sha256() are written out by base64url()
 * or a hex loop. A failing generator or digest throws, so callers do not receive a partly filled
 * value.
 */
#include "secrets.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace vornel::services {
namespace {

template <size_t N>
std::array<unsigned char, N> randomBytes() {
  std::array<unsigned char, N> bytes{};
  size_t filled = 0;
  // getrandom may return fewer bytes than asked for, so the loop goes on from where it stopped.
  while (filled < N) {
    const ssize_t got = getrandom(bytes.data() + filled, N - filled, 0);
    if (got < 0) throw std::runtime_error("the system's random generator failed");
    filled += size_t(got);
  }
  return bytes;
}

std::string base64url(const unsigned char *bytes, size_t size) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Three bytes become four characters; a last group of one byte gives two, of two bytes three. So
  // 32 bytes, ten full groups and two bytes over, make 40 + 3 = 43 characters.
  for (size_t i = 0; i < size; i += 3) {
    const unsigned value = unsigned(bytes[i]) << 16 | (i + 1 < size ? unsigned(bytes[i + 1]) << 8 : 0u) |
                           (i + 2 < size ? unsigned(bytes[i + 2]) : 0u);
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    if (i + 1 < size) out += alphabet[(value >> 6) & 63];
    if (i + 2 < size) out += alphabet[value & 63];
  }
  return out;
}

std::array<unsigned char, 32> sha256(const std::string &text) {
  std::array<unsigned char, 32> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32)
    throw std::runtime_error("SHA-256 failed");
  return digest;
}

}  // namespace

std::string randomSecret() {
  const auto bytes = randomBytes<32>();
  return base64url(bytes.data(), bytes.size());
}

std::string randomUuid() {
  auto bytes = randomBytes<16>();
  // Sets the version and variant bits: 0xff becomes 0x4f here and 0xbf in byte 8. The other 122
  // bits stay random.
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  std::string out;
  char hex[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes give the groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    out += hex;
  }
  return out;
}

std::string sha256Hex(const std::string &text) {
  std::string out;
  char hex[3];
  for (const unsigned char byte : sha256(text)) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    out += hex;
  }
  return out;
}

std::string challengeFor(const std::string &verifier) {
  const auto digest = sha256(verifier);
  return base64url(digest.data(), digest.size());
}

std::string keyedDigest(const std::string &key, const std::string &text) {
  // The buffer has room for OpenSSL's largest digest; only the 32 bytes reported in size are
  // encoded.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(text.data()),
            text.size(), digest.data(), &size) ||
      size != 32)
    throw std::runtime_error("HMAC-SHA256 failed");
  return base64url(digest.data(), size);
}

}  // namespace vornel::services
