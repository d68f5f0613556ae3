// A PCI function for the tests of configuration access: every register reads
// as a tag with the register's own offset in its low byte, so a read shows
// which register it reached, and the offsets read are kept in order.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Machine/PciHostBridge.h"

namespace vorel::test {

class TaggedPciFunction : public machine::PciFunction {
 public:
  explicit TaggedPciFunction(std::uint32_t tag) : tag_(tag) {}

  std::uint32_t ReadConfig32(std::uint8_t registerOffset) override {
    offsets.push_back(registerOffset);
    return tag_ | registerOffset;
  }

  std::vector<std::uint8_t> offsets;

 private:
  std::uint32_t tag_;
};

}  // namespace vorel::test
