// SHA-256 of a file's bytes, in lowercase hex, as `sha256sum` prints it: what
// `--version` names the images by.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vorel::sim {

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace vorel::sim
