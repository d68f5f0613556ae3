// The trace names each port by the board it ran on: the same port is the
// clock's on one board and nothing, or another device's, on the next.
#include <gtest/gtest.h>

#include <string>

#include "Tools/vorel-sim/BoardChoice.h"
#include "Tools/vorel-sim/IoTrace.h"

namespace vorel::sim {
namespace {

struct NamedPortCase {
  const char* board;
  std::uint16_t port;
  const char* name;
};

const NamedPortCase kCases[] = {
    {"default", 0x74, "clock index"},        {"default", 0x71, "clock data"},
    {"default", 0x72, "extended bank index"}, {"default", 0x73, "extended bank data"},
    {"default", 0x2E, "super-I/O index"},    {"default", 0x2F, "super-I/O data"},
    {"default", 0x408, "ACPI timer"},        {"default", 0x70, "port"},
    {"default", 0xCF8, "PCI address"},       {"default", 0xCFE, "PCI data"},
    {"example", 0x70, "clock index"},        {"example", 0x71, "clock data"},
    {"example", 0x74, "extended bank index"}, {"example", 0x75, "extended bank data"},
    {"example", 0x4E, "super-I/O index"},    {"example", 0x4F, "super-I/O data"},
    {"example", 0x1808, "ACPI timer"},       {"example", 0x408, "port"},
    {"example", 0x72, "port"},               {"example", 0x2E, "port"},
};

TEST(IoTrace, EachPortIsNamedAsItsBoardPlacesIt) {
  for (const NamedPortCase& c : kCases) {
    SCOPED_TRACE(std::string(c.board) + " " + std::to_string(c.port));
    const ChosenBoard board = LoadBoard(c.board);
    machine::PortAccess access{};
    access.operation.port = c.port;
    access.operation.width = machine::AccessWidth::kByte;
    EXPECT_EQ(AccessTarget(PortTraceEntry(access, board.layout)), c.name);
  }
}

}  // namespace
}  // namespace vorel::sim
