// Memory that ignores stores, for the native build: while a StoreDroppingWindow
// lives, no store changes the bytes it covers, and loads read what they held
// before. This is how a memory window whose probe location does not read back
// is modelled when the module's plain stores reach host memory directly.
//
// The pages holding the bytes are made read-only; a store into them faults. A
// plain store (a `mov` to memory) wholly inside the covered bytes is stepped
// over. Any other: the fault handler saves the covered bytes, lets the one
// storing instruction run (single-stepped with the trap flag), and then puts the
// saved bytes back. Stores to other bytes of those pages take effect as usual. The pages must belong to
// the owner of the bytes alone (page-aligned storage), since they are protected.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorel::hostcpu {

class StoreDroppingWindow {
 public:
  StoreDroppingWindow(std::uint8_t* bytes, std::size_t size);
  ~StoreDroppingWindow();
  StoreDroppingWindow(const StoreDroppingWindow&) = delete;
  StoreDroppingWindow& operator=(const StoreDroppingWindow&) = delete;

  // Storing instructions that met the protected pages so far.
  std::uint64_t Stores() const;
};

}  // namespace vorel::hostcpu
