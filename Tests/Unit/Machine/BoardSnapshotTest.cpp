// A board put back from its snapshot: every device answers as it did when the
// snapshot was taken, whatever was done to it since.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Platform/Machine/Board.h"

namespace vorel::test {
namespace {

using machine::AccessWidth;
using machine::Board;

constexpr bool kInterruptsOn = true;
constexpr std::uint32_t kSetting = 0x275;
constexpr std::uint32_t kOtherSetting = 0x427;

std::uint32_t In(Board& board, std::uint16_t port, AccessWidth width = AccessWidth::kByte) {
  return board.bus.Read(port, width, kInterruptsOn);
}
void Out(Board& board, std::uint16_t port, std::uint32_t value, AccessWidth width = AccessWidth::kByte) {
  board.bus.Write(port, width, value, kInterruptsOn);
}

// Reads every device, with time passing between the reads; what each answers
// (and when) depends on all of its state.
std::vector<std::uint64_t> Probe(Board& board) {
  std::vector<std::uint64_t> seen;
  seen.push_back(In(board, 0x70));                       // the clock's index as left
  seen.push_back(In(board, 0x71));                       // the register it selects
  for (const std::uint8_t clockRegister : {0x00, 0x0A, 0x0B, 0x0C}) {
    Out(board, 0x70, clockRegister);
    seen.push_back(In(board, 0x71));
  }
  seen.push_back(In(board, 0x73));                       // the extended bank's selected byte
  seen.push_back(In(board, 0xCF8, AccessWidth::kDword));  // the configuration address as left
  seen.push_back(In(board, 0xCFC, AccessWidth::kDword));
  seen.push_back(In(board, 0x408, AccessWidth::kDword));  // the power-management timer
  seen.push_back(In(board, 0x2E));                       // the super-I/O index as left
  seen.push_back(In(board, 0x2F));
  seen.push_back(board.tsc.Read());
  seen.push_back(board.managementController.Setting(kSetting));
  seen.push_back(board.managementController.Setting(kOtherSetting));
  seen.push_back(board.bus.Accesses().size());
  seen.push_back(board.clock.Now());
  return seen;
}

TEST(BoardSnapshotTest, ARestoredBoardAnswersAsItDidWhenSaved) {
  Board board;
  Out(board, 0x70, 0x0B);
  Out(board, 0x72, 0x80);
  Out(board, 0x73, 0x02);
  Out(board, 0xCF8, 0x80010224, AccessWidth::kDword);
  Out(board, 0x2E, 0x07);
  board.managementController.SetSetting(kSetting, 2);
  board.clock.Advance(5 * machine::kPicosecondsPerMicrosecond);
  machine::BoardSnapshot snapshot = board.Save();
  const std::vector<std::uint64_t> asSaved = Probe(board);

  // Everything changed: the clock's registers and its time, every selector, a
  // byte of the bank, the settings (through the window and directly), the
  // timer, the counter's rate.
  Out(board, 0x70, 0x0B);
  Out(board, 0x71, 0x86);  // set mode, binary, 24-hour
  Out(board, 0x70, 0x00);
  Out(board, 0x71, 0x3B);
  Out(board, 0x73, 0x55);
  Out(board, 0xCF8, 0x80000000, AccessWidth::kDword);
  Out(board, 0x2E, 0x30);
  board.managementController.WriteWindow(kOtherSetting, 4, 0xA5A5A5A5);
  board.managementController.SetSetting(kSetting, 9);
  board.acpiPmTimer.SetValue(0x123456);
  board.tsc.SetHertz(3 * board.tsc.Hertz());
  board.clock.Advance(machine::kPicosecondsPerSecond);
  ASSERT_NE(Probe(board), asSaved);

  board.Restore(snapshot);
  EXPECT_EQ(Probe(board), asSaved);
  board.Restore(snapshot);
  EXPECT_EQ(Probe(board), asSaved) << "a snapshot goes back as often as asked";
}

TEST(BoardSnapshotTest, SettingsGoBackToTheSnapshotRestoredEvenPastALaterOne) {
  Board board;
  auto& controller = board.managementController;
  machine::BoardSnapshot first = board.Save();
  controller.SetSetting(kSetting, 1);
  machine::BoardSnapshot second = board.Save();
  controller.WriteWindow(kOtherSetting, 1, 7);

  board.Restore(first);
  EXPECT_EQ(controller.Setting(kSetting), 0);
  EXPECT_EQ(controller.Setting(kOtherSetting), 0);
  board.Restore(second);
  EXPECT_EQ(controller.Setting(kSetting), 1) << "changed before the second snapshot";
  EXPECT_EQ(controller.Setting(kOtherSetting), 0) << "changed after it";
  controller.SetSetting(kOtherSetting, 3);
  board.Restore(first);
  EXPECT_EQ(controller.Setting(kSetting), 0);
  EXPECT_EQ(controller.Setting(kOtherSetting), 0);
}

TEST(BoardSnapshotTest, ASnapshotGoesBackOnlyToItsOwnBoard) {
  Board board;
  Board other;
  const machine::BoardSnapshot snapshot = board.Save();
  EXPECT_THROW(other.Restore(snapshot), std::invalid_argument);
}

}  // namespace
}  // namespace vorel::test
