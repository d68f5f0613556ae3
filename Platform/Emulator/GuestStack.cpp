#include "Platform/Emulator/GuestStack.h"

#include <vector>

namespace vorel::emulator {

GuestStack::GuestStack(UnicornEngine& engine, std::uint32_t base, std::uint32_t size)
    : engine_(engine), base_(base), size_(size) {
  engine_.Map(base_, size_, UC_PROT_READ | UC_PROT_WRITE);
  Refill(Top());
}

void GuestStack::Refill(std::uint32_t below) {
  if (below <= base_) {
    return;
  }
  below = below > Top() ? Top() : below;
  std::vector<std::uint8_t> pattern(below - base_);
  for (std::uint32_t index = 0; index < pattern.size(); index++) {
    pattern[index] = FillByteAt(base_ + index);
  }
  engine_.Write(base_, pattern);
}

std::uint32_t GuestStack::DeepestUse() const {
  const std::vector<std::uint8_t> bytes = engine_.Read(base_, size_);
  for (std::uint32_t index = 0; index < bytes.size(); index++) {
    if (bytes[index] != FillByteAt(base_ + index)) {
      return size_ - index;
    }
  }
  return 0;
}

}  // namespace vorel::emulator
