// The bytes of one fuzz input, taken from the front as the fields a target needs.
// Past the end every field reads as zero, so any input is a complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorel::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename Value>
  Value Take() {
    Value value{};
    const std::size_t count = sizeof(Value) < Left() ? sizeof(Value) : Left();
    std::memcpy(&value, data_ + offset_, count);
    offset_ += count;
    return value;
  }

  bool TakeFlag() { return (Take<std::uint8_t>() & 1) != 0; }

  // Up to `limit` bytes.
  std::vector<std::uint8_t> TakeBytes(std::size_t limit) {
    const std::size_t count = limit < Left() ? limit : Left();
    std::vector<std::uint8_t> bytes(data_ + offset_, data_ + offset_ + count);
    offset_ += count;
    return bytes;
  }

  // Bytes up to the next zero (which is consumed) or the end.
  std::vector<std::uint8_t> TakeText() {
    std::vector<std::uint8_t> text;
    while (Left() != 0) {
      const std::uint8_t byte = data_[offset_++];
      if (byte == 0) {
        break;
      }
      text.push_back(byte);
    }
    return text;
  }

  std::vector<std::uint8_t> TakeRest() { return TakeBytes(Left()); }
  std::size_t Left() const { return size_ - offset_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

}  // namespace vorel::fuzz
