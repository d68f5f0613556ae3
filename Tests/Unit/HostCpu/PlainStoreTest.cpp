// Decoding the stores a window whose probe fails steps over: each addressing form
// gives the bytes stored and the instruction's length; anything that is not a
// plain store to memory is left to the single step.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/HostCpu/PlainStore.h"

namespace vorel::hostcpu {
namespace {

// EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI.
constexpr GeneralRegisters kRegisters = {0x10000000, 0x00000020, 0x30000000, 0x40000000,
                                         0x50000000, 0x60000000, 0x00000700, 0x80000000};

struct PlainStoreCase {
  const char* name;
  std::vector<std::uint8_t> code;
  std::optional<PlainStore> store;
};

TEST(PlainStoreTest, EachAddressingFormGivesTheStoredBytesAndTheLength) {
  const PlainStoreCase cases[] = {
      {"movl $0xdeadbeef, (%eax)", {0xC7, 0x00, 0xEF, 0xBE, 0xAD, 0xDE}, PlainStore{0x10000000, 4, 6}},
      {"mov %ecx, 0x2d(%eax)", {0x89, 0x48, 0x2D}, PlainStore{0x1000002D, 4, 3}},
      {"mov %cx, (%ebx,%ecx,4)", {0x66, 0x89, 0x0C, 0x8B}, PlainStore{0x40000080, 2, 4}},
      {"movw $0x1234, -8(%ebp)", {0x66, 0xC7, 0x45, 0xF8, 0x34, 0x12}, PlainStore{0x5FFFFFF8, 2, 6}},
      {"movb $0x7f, 8(%esp)", {0xC6, 0x44, 0x24, 0x08, 0x7F}, PlainStore{0x50000008, 1, 5}},
      {"mov %dl, 0x12345678", {0x88, 0x15, 0x78, 0x56, 0x34, 0x12}, PlainStore{0x12345678, 1, 6}},
      {"movl $0x11223344, 0x100(%ebp,%esi,4)",
       {0xC7, 0x84, 0xB5, 0x00, 0x01, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11},
       PlainStore{0x60001D00, 4, 11}},
      {"movl $1, 0x1000(,%ecx,2)", {0xC7, 0x04, 0x4D, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
       PlainStore{0x00001040, 4, 11}},
      {"mov %edi, (%ebp) with a zero displacement", {0x89, 0x7D, 0x00}, PlainStore{0x60000000, 4, 3}},
      {"a load: mov (%eax), %eax", {0x8B, 0x00}, std::nullopt},
      {"a register move: mov %ecx, %eax", {0x89, 0xC8}, std::nullopt},
      {"an immediate to a register: movl $1, %eax", {0xC7, 0xC0, 0x01, 0x00, 0x00, 0x00}, std::nullopt},
      {"C7 with reg 1 is no move", {0xC7, 0x08, 0x01, 0x00, 0x00, 0x00}, std::nullopt},
      {"a vector store: movups %xmm0, (%eax)", {0x0F, 0x11, 0x00}, std::nullopt},
      {"a string store: rep stosl", {0xF3, 0xAB}, std::nullopt},
      {"an arithmetic store: addl $1, (%eax)", {0x83, 0x00, 0x01}, std::nullopt},
  };
  for (const PlainStoreCase& c : cases) {
    // Room for the longest form past every case's bytes.
    std::vector<std::uint8_t> code(c.code);
    code.resize(16, 0x90);
    const std::optional<PlainStore> decoded = DecodePlainStore(code.data(), kRegisters);
    ASSERT_EQ(decoded.has_value(), c.store.has_value()) << c.name;
    if (decoded) {
      EXPECT_EQ(decoded->address, c.store->address) << c.name;
      EXPECT_EQ(decoded->size, c.store->size) << c.name;
      EXPECT_EQ(decoded->length, c.store->length) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorel::hostcpu
