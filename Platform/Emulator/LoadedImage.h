// A PE32 image placed in guest memory: where it lies, its sections and its
// symbols rebased to that place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ImageFormat/PeImage.h"
#include "Platform/DebugInfo/SymbolTable.h"

namespace vorel::emulator {

struct LoadedImage {
  std::string name;
  std::uint32_t base = 0;
  std::uint32_t size = 0;  // page-rounded size of image
  std::uint32_t entry = 0;
  std::vector<PeSection> sections;
  SymbolTable symbols;

  bool Contains(std::uint32_t address) const { return address >= base && address - base < size; }

  // The address of a symbol the image must have; an EmulatorError otherwise.
  std::uint32_t RequireSymbol(const std::string& symbol) const;
};

}  // namespace vorel::emulator
