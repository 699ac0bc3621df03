#pragma once

#include <string>

namespace vornel::services {

// A fresh secret of 256 random bits in the URL-safe Base64 alphabet without
// padding (43 characters): codes, tokens and the anonymous key.
std::string randomSecret();
// A random (version 4) UUID, the id of a new account.
std::string randomUuid();
// The hex SHA-256 of a text: the only form in which secrets are stored.
std::string sha256Hex(const std::string &text);
// The proof-key challenge of a verifier: URL-safe Base64 of its SHA-256.
std::string challengeFor(const std::string &verifier);
// The HMAC-SHA256 of a text under a key, in the alphabet of randomSecret():
// proofs of holding a key that do not reveal it, and secrets derived from
// others.
std::string keyedDigest(const std::string &key, const std::string &text);

}  // namespace vornel::services
