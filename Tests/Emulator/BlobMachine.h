// An emulated processor on a bare machine (clock, port bus, time-stamp counter)
// that runs one hand-made test image placed at kBlobBase.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Emulator/Ia32Emulator.h"
#include "Platform/ImageFormat/PeImage.h"
#include "Platform/DebugInfo/SymbolTable.h"
#include "Tests/ImageFormat/TestImageBuilder.h"

namespace vorel::test {

inline constexpr std::uint32_t kBlobBase = 0x00300000;
inline constexpr std::uint64_t kBlobBudget = 100000;
inline constexpr const char* kBlobImageName = "Blob.efi";

// An image of one code section holding `code` at RVA 0x1000, whose entry and
// first symbol are `entrySymbol`.
inline TestImage CodeImage(std::vector<std::uint8_t> code, const char* entrySymbol = "Blob") {
  TestImage image;
  image.sections.push_back({".text", std::move(code), false, true});
  image.symbols.push_back({entrySymbol, 0x1000});
  return image;
}

// A port device that reads back the last byte or dword written to it.
class Latch : public machine::PortDevice {
 public:
  std::uint32_t ReadPort(std::uint16_t, machine::AccessWidth) override { return value; }
  void WritePort(std::uint16_t, machine::AccessWidth, std::uint32_t written) override { value = written; }
  std::uint32_t value = 0;
};

struct BlobMachine {
  machine::VirtualClock clock;
  machine::PortBus bus{clock};
  machine::TimeStampCounter tsc{clock};
  emulator::Ia32Emulator cpu{bus, clock, tsc};

  const emulator::LoadedImage& Load(const TestImage& image) {
    return cpu.LoadImage(emulator::PeImage::Parse(kBlobImageName, image.Build()),
                         emulator::SymbolTable::ParseLinkMap(image.LinkMap(), "Blob.map"), kBlobBase);
  }

  emulator::CallResult Run(const TestImage& image, std::vector<std::uint32_t> arguments = {},
                           std::uint64_t budget = kBlobBudget) {
    const emulator::LoadedImage& loaded = Load(image);
    return cpu.Call(loaded.entry, arguments, budget);
  }
};

}  // namespace vorel::test
