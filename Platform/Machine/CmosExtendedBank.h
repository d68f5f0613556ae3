// The CMOS extended bank, at 0x72 (index) and 0x73 (data) on the default board:
// 128 bytes of battery-backed RAM. The bank decodes the low seven bits of the index, so register 0x80
// (the assertion action byte) is byte 0 and index 0x00 names the same byte. The
// index port reads back the whole byte last written, bit 7 included.
#pragma once

#include <array>
#include <cstdint>

#include "Hardware/CmosExtendedBank.h"
#include "Platform/Machine/PortBus.h"

namespace vorel::machine {

class CmosExtendedBank : public PortDevice {
 public:
  // Claims the index and data ports on `bus`.
  explicit CmosExtendedBank(PortBus& bus, std::uint16_t indexPort = CMOS_EXTENDED_BANK_INDEX_PORT,
                            std::uint16_t dataPort = CMOS_EXTENDED_BANK_DATA_PORT);
  // A bank on no bus: on a board whose clock's CMOS bank stands in for it.
  explicit CmosExtendedBank(std::uint16_t indexPort) : indexPort_(indexPort) {}

  // The byte that `index` selects, as a program would read it.
  std::uint8_t Byte(std::uint8_t index) const { return bytes_[index & CMOS_EXTENDED_BANK_INDEX_MASK]; }
  void SetByte(std::uint8_t index, std::uint8_t value) { bytes_[index & CMOS_EXTENDED_BANK_INDEX_MASK] = value; }

  std::uint8_t Index() const { return index_; }
  void SetIndex(std::uint8_t index) { index_ = index; }

  std::uint32_t ReadPort(std::uint16_t port, AccessWidth width) override;
  void WritePort(std::uint16_t port, AccessWidth width, std::uint32_t value) override;

 private:
  std::uint16_t indexPort_;
  std::array<std::uint8_t, CMOS_EXTENDED_BANK_SIZE> bytes_{};
  std::uint8_t index_ = 0;
};

}  // namespace vorel::machine
