/*
 * Serves the two ports of the bank: the byte written to the index port stays latched and selects
 * what each later data-port access reads or writes.
 */
#include "Platform/Machine/CmosExtendedBank.h"

namespace vorel::machine {

CmosExtendedBank::CmosExtendedBank(PortBus& bus, std::uint16_t indexPort, std::uint16_t dataPort)
    : indexPort_(indexPort) {
  bus.Claim(indexPort, indexPort, *this);
  bus.Claim(dataPort, dataPort, *this);
}

std::uint32_t CmosExtendedBank::ReadPort(std::uint16_t port, AccessWidth) {
  // The constructor claims just two ports, so any other port here is the data port.
  return port == indexPort_ ? index_ : Byte(index_);
}

void CmosExtendedBank::WritePort(std::uint16_t port, AccessWidth, std::uint32_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  if (port == indexPort_) {
    index_ = byte;
  } else {
    SetByte(index_, byte);
  }
}

}  // namespace vorel::machine
