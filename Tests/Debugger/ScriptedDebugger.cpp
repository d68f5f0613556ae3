/*
 * Implements the larger parts of the test doubles: decoding the session's output back into
 * payloads, and the fake machine's bounded memory. Each byte starts with a value derived from its
 * index, so a read from the wrong address shows in the data.
 */
#include "Tests/Debugger/ScriptedDebugger.h"

#include <gtest/gtest.h>

namespace vorel::test {

std::vector<std::string> ScriptedConnection::Replies() const {
  std::vector<std::string> replies;
  std::size_t index = 0;
  while (index < output_.size()) {
    if (output_[index] != '$') {
      ++index;
      continue;
    }
    // A '#' inside a payload is sent escaped, so the first one found ends the packet. Two checksum
    // digits must follow it, hence the mark + 3.
    const auto mark = output_.find('#', index);
    if (mark == std::string::npos || mark + 3 > output_.size()) {
      ADD_FAILURE() << "unfinished packet in output: " << output_.substr(index);
      break;
    }
    const std::string raw = output_.substr(index + 1, mark - index - 1);
    const auto sum = debugger::FromHex(output_.substr(mark + 1, 2));
    // The checksum covers the escaped bytes, so it is compared before the payload is unescaped.
    EXPECT_TRUE(sum && (*sum)[0] == debugger::PacketChecksum(raw)) << "checksum of '" << raw << "'";
    std::string payload;
    for (std::size_t at = 0; at < raw.size(); ++at) {
      payload.push_back(raw[at] == '}' ? static_cast<char>(raw[++at] ^ 0x20) : raw[at]);
    }
    replies.push_back(payload);
    index = mark + 3;
  }
  return replies;
}

FakeMachine::FakeMachine() : memory(kMemorySize) {
  for (std::size_t index = 0; index < memory.size(); ++index) {
    memory[index] = static_cast<std::uint8_t>(0xA0 + index);
  }
}

bool FakeMachine::ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) {
  // The lower bound is tested first because the subtraction is unsigned and would wrap below the
  // base. Four bytes at 0x103d give 0x3d + 4 = 65, more than 64, and are refused.
  if (address < kMemoryBase || address - kMemoryBase + bytes.size() > memory.size()) {
    return false;
  }
  std::copy_n(memory.begin() + (address - kMemoryBase), bytes.size(), bytes.begin());
  return true;
}

bool FakeMachine::WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (address < kMemoryBase || address - kMemoryBase + bytes.size() > memory.size()) {
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), memory.begin() + (address - kMemoryBase));
  return true;
}

}  // namespace vorel::test
