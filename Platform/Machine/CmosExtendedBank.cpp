#include "Platform/Machine/CmosExtendedBank.h"

namespace vorel::machine {

CmosExtendedBank::CmosExtendedBank(PortBus& bus) {
  bus.Claim(CMOS_EXTENDED_BANK_INDEX_PORT, CMOS_EXTENDED_BANK_DATA_PORT, *this);
}

std::uint32_t CmosExtendedBank::ReadPort(std::uint16_t port, AccessWidth) {
  return port == CMOS_EXTENDED_BANK_INDEX_PORT ? index_ : Byte(index_);
}

void CmosExtendedBank::WritePort(std::uint16_t port, AccessWidth, std::uint32_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  if (port == CMOS_EXTENDED_BANK_INDEX_PORT) {
    index_ = byte;
  } else {
    SetByte(index_, byte);
  }
}

}  // namespace vorel::machine
