/*
 * Checks on real memory that stores to the bytes a StoreDroppingWindow covers are discarded while
 * stores beside them land. The window is armed by its construction and disarmed when its scope
 * ends. Both pages start filled with 0x11, so a dropped store reads back as 0x11 bytes.
 */
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Platform/HostCpu/StoreDroppingWindow.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {
namespace {

constexpr std::size_t kPage = 4096;
using Unaligned32 = std::uint32_t __attribute__((aligned(1)));

struct FreePage {
  // Memory from aligned_alloc has to go back through free, not delete.
  void operator()(std::uint8_t* page) const { std::free(page); }
};

class StoreDroppingWindowTest : public ::testing::Test {
 protected:
  StoreDroppingWindowTest() : pages(static_cast<std::uint8_t*>(std::aligned_alloc(kPage, 2 * kPage))) {
    std::memset(pages.get(), 0x11, 2 * kPage);
  }

  // Stores as the module makes them: through volatile pointers, not optimised away.
  static void Store32(std::uint8_t* at, std::uint32_t value) {
    *reinterpret_cast<volatile Unaligned32*>(at) = value;
  }
  static std::uint32_t Load32(const std::uint8_t* at) { return *reinterpret_cast<const volatile Unaligned32*>(at); }

  std::unique_ptr<std::uint8_t[], FreePage> pages;
};

TEST_F(StoreDroppingWindowTest, StoresToTheCoveredBytesAreDroppedAndOthersTakeEffect) {
  std::uint8_t* const probe = pages.get() + 0x2D;
  {
    hostcpu::StoreDroppingWindow dropping(probe, 4);
    Store32(probe, 0xDEADBEEF);
    EXPECT_EQ(Load32(probe), 0x11111111u);
    // A neighbour on the same page, and a store that covers one byte of the range.
    Store32(pages.get() + 0x100, 0xCAFEF00D);
    // In little-endian order DD CC land below the range, while BB AA fall on its first two bytes
    // and are dropped, which leaves 0x1111CCDD.
    Store32(probe - 2, 0xAABBCCDD);
    EXPECT_EQ(Load32(pages.get() + 0x100), 0xCAFEF00Du);
    EXPECT_EQ(Load32(probe - 2), 0x1111CCDDu);
    // Stores that took effect count too, here the one at 0x100.
    EXPECT_EQ(dropping.Stores(), 3u);
  }
  // Disarmed: plain memory again.
  Store32(probe, 0xDEADBEEF);
  EXPECT_EQ(Load32(probe), 0xDEADBEEFu);
}

TEST_F(StoreDroppingWindowTest, ARangeAcrossAPageBoundaryProtectsBothPages) {
  // Two covered bytes lie on each side of the boundary.
  std::uint8_t* const across = pages.get() + kPage - 2;
  hostcpu::StoreDroppingWindow dropping(across, 4);
  Store32(across, 0x12345678);
  EXPECT_EQ(Load32(across), 0x11111111u);
  Store32(pages.get() + kPage + 0x40, 0x87654321);
  EXPECT_EQ(Load32(pages.get() + kPage + 0x40), 0x87654321u);
  EXPECT_EQ(dropping.Stores(), 2u);
}

}  // namespace
}  // namespace vorel::test
