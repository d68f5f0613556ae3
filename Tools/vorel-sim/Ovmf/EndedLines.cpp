/*
 * Cuts a text at its newlines into views of the caller's buffer, which must outlive them; nothing
 * is copied.
 */
#include "Tools/vorel-sim/Ovmf/EndedLines.h"

namespace vorel::sim {

std::vector<std::string_view> EndedLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace vorel::sim
