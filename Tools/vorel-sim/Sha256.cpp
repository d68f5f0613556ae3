/*
 * Hashes all the bytes in one libcrypto call and spells the digest in hex; a failed call throws,
 * so no partial sum is returned.
 */
#include "Tools/vorel-sim/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

#include <fmt/format.h>

namespace vorel::sim {

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("libcrypto could not compute a SHA-256 sum");
  }
  std::string hex;
  for (unsigned int index = 0; index < length; index++) {
    // Two digits per byte keep a leading zero: 0x0A becomes "0a".
    hex += fmt::format("{:02x}", digest[index]);
  }
  return hex;
}

}  // namespace vorel::sim
