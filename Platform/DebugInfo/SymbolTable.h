// The symbols of an image (publics and file-local statics), read from the map
// file lld-link writes next to it. Addresses are those of the link (preferred base) until RebasedTo moves them
// to where the image is loaded. Names are shown undecorated: the C symbol
// "_PeimEntryPoint" is "PeimEntryPoint".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::emulator {

struct Symbol {
  std::string name;
  std::uint32_t address = 0;
};

struct SymbolLocation {
  std::string name;
  std::uint32_t offset = 0;  // bytes past the symbol's address
};

class SymbolTable {
 public:
  // `source` names the map in error messages.
  static SymbolTable ParseLinkMap(std::string_view text, const std::string& source);
  static SymbolTable FromMapFile(const std::filesystem::path& path);

  std::uint32_t PreferredBase() const { return preferredBase_; }
  const std::vector<Symbol>& Symbols() const { return symbols_; }

  SymbolTable RebasedTo(std::uint32_t base) const;

  // The symbol at or nearest below `address`, and how far past it the address lies.
  std::optional<SymbolLocation> Nearest(std::uint32_t address) const;
  // The same symbol as its index in Symbols().
  std::optional<std::size_t> IndexOfNearest(std::uint32_t address) const;
  std::optional<std::uint32_t> AddressOf(std::string_view name) const;

 private:
  std::uint32_t preferredBase_ = 0;
  std::vector<Symbol> symbols_;  // sorted by address
};

}  // namespace vorel::emulator
