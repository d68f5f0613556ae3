#include "Platform/Emulator/LoadedImage.h"

#include "Platform/Emulator/EmulatorError.h"

namespace vorel::emulator {

std::uint32_t LoadedImage::RequireSymbol(const std::string& symbol) const {
  if (const auto address = symbols.AddressOf(symbol)) {
    return *address;
  }
  throw EmulatorError("image '" + name + "' has no symbol " + symbol);
}

}  // namespace vorel::emulator
