// QEMU writes its console files a byte at a time, so a line read from one is
// whole only once its newline has arrived; the last line may be half written.
#pragma once

#include <string_view>
#include <vector>

namespace vorel::sim {

// The lines of `text` whose newline has arrived, without it, in order.
std::vector<std::string_view> EndedLines(std::string_view text);

}  // namespace vorel::sim
