/*
 * Makes stores to a small byte range have no effect by write-protecting its pages and handling the
 * faults that follow. The constructor fills the one file-wide state, installs both signal handlers
 * and then protects the pages; the destructor undoes this. A store into the pages enters
 * OnSegmentationFault, which either moves the instruction pointer past it or opens the pages for
 * one instruction. In the second case OnTrap runs next, puts the saved bytes back and closes the
 * pages again. Because the handlers share that single state, one window at a time can be armed.
 */
#include "Platform/HostCpu/StoreDroppingWindow.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Platform/HostCpu/PlainStore.h"

namespace vorel::hostcpu {

namespace {

// The trap flag of the flags register: one instruction, then a debug trap.
constexpr unsigned long kTrapFlag = 0x100;
// Sizes the buffer for the saved bytes, so the handler needs no allocation inside a signal.
constexpr std::size_t kLargestCovered = 16;

// Lives at file scope because a signal handler receives no pointer of its own. A non-null `bytes`
// means a window is armed; `stepping` is true between the fault that opened the pages and the trap
// that closes them.
struct DroppingState {
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::uintptr_t firstPage = 0;
  std::size_t pagesLength = 0;
  bool stepping = false;
  std::uint8_t saved[kLargestCovered] = {};
  std::uint64_t stores = 0;
  struct sigaction previousSegv {};
  struct sigaction previousTrap {};
};

DroppingState state;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "store-dropping window: %s\n", why);
  std::abort();
}

void Protect(int protection) {
  mprotect(reinterpret_cast<void*>(state.firstPage), state.pagesLength, protection);
}

// Refers to the flags saved in the signal context, which the processor loads when the handler
// returns; the handler's own flags stay as they are.
unsigned long& Flags(void* context) {
  return reinterpret_cast<unsigned long&>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL]);
}

// Hands a signal that is not ours to whoever handled it before.
void Forward(const struct sigaction& previous, int signal, siginfo_t* info, void* context) {
  // SA_SIGINFO tells which of the two handler forms the previous action holds.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  // Default action: restore it, and the faulting instruction faults again.
  sigaction(signal, &previous, nullptr);
}

#if defined(__i386__)
// A plain store that lies wholly in the covered bytes is dropped by stepping over
// it: no single step, no change of protection, one signal instead of two.
bool SteppedOver(std::uintptr_t address, void* context) {
  greg_t* const registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const GeneralRegisters general = {
      static_cast<std::uint32_t>(registers[REG_EAX]), static_cast<std::uint32_t>(registers[REG_ECX]),
      static_cast<std::uint32_t>(registers[REG_EDX]), static_cast<std::uint32_t>(registers[REG_EBX]),
      static_cast<std::uint32_t>(registers[REG_ESP]), static_cast<std::uint32_t>(registers[REG_EBP]),
      static_cast<std::uint32_t>(registers[REG_ESI]), static_cast<std::uint32_t>(registers[REG_EDI])};
  const std::optional<PlainStore> store =
      DecodePlainStore(reinterpret_cast<const std::uint8_t*>(registers[REG_EIP]), general);
  const auto first = reinterpret_cast<std::uintptr_t>(state.bytes);
  // The store must start at the faulting address and end inside the window. With 4 covered bytes
  // at 0x1000, a 4-byte store at 0x1000 is dropped, but one at 0x1002 ends at 0x1006 and goes to
  // the single step, so that its outer bytes still land.
  if (!store || store->address != address || store->address < first ||
      store->address + store->size > first + state.size) {
    return false;
  }
  // Execution resumes after the store; otherwise the same instruction would fault again.
  registers[REG_EIP] += store->length;
  return true;
}
#else
bool SteppedOver(std::uintptr_t, void*) { return false; }
#endif

void OnSegmentationFault(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // During a step the pages are writable, so a fault then has another cause and is passed on.
  if (state.stepping || address < state.firstPage || address >= state.firstPage + state.pagesLength) {
    Forward(state.previousSegv, signal, info, context);
    return;
  }
  if (SteppedOver(address, context)) {
    state.stores++;
    return;
  }
  // The copy must be taken before the instruction runs again, while the bytes still hold their old
  // values.
  for (std::size_t index = 0; index < state.size; index++) {
    state.saved[index] = state.bytes[index];
  }
  state.stepping = true;
  state.stores++;
  Protect(PROT_READ | PROT_WRITE);
  Flags(context) |= kTrapFlag;
}

void OnTrap(int signal, siginfo_t* info, void* context) {
  if (!state.stepping) {
    Forward(state.previousTrap, signal, info, context);
    return;
  }
  // The bytes go back while the pages are still writable; after Protect(PROT_READ) this loop would
  // itself fault.
  for (std::size_t index = 0; index < state.size; index++) {
    state.bytes[index] = state.saved[index];
  }
  state.stepping = false;
  Protect(PROT_READ);
  // Left set, the flag would trap after the next instruction too.
  Flags(context) &= ~kTrapFlag;
}

void Install(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(signal, &action, previous) != 0) {
    Fail("cannot install its signal handler");
  }
}

}  // namespace

StoreDroppingWindow::StoreDroppingWindow(std::uint8_t* bytes, std::size_t size) {
  if (state.bytes != nullptr) {
    Fail("a second window was armed while one is");
  }
  if (size == 0 || size > kLargestCovered) {
    Fail("the covered range must be 1 to 16 bytes");
  }
  const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(bytes);
  state.bytes = bytes;
  state.size = size;
  // Rounds out to whole pages. With 4 KiB pages, 16 bytes at 0x1FF8 end at 0x2007, so firstPage is
  // 0x1000 and pagesLength 0x2000.
  state.firstPage = first & ~(pageSize - 1);
  state.pagesLength = ((first + size - 1) & ~(pageSize - 1)) + pageSize - state.firstPage;
  state.stepping = false;
  state.stores = 0;
  // Both handlers are in place before the pages are protected, so the first store to fault already
  // finds them.
  Install(SIGSEGV, OnSegmentationFault, &state.previousSegv);
  Install(SIGTRAP, OnTrap, &state.previousTrap);
  if (mprotect(reinterpret_cast<void*>(state.firstPage), state.pagesLength, PROT_READ) != 0) {
    Fail("cannot protect the window's pages (they must be page-aligned storage)");
  }
}

StoreDroppingWindow::~StoreDroppingWindow() {
  // The pages become writable before the handlers go, so no store can fault without them.
  Protect(PROT_READ | PROT_WRITE);
  sigaction(SIGSEGV, &state.previousSegv, nullptr);
  sigaction(SIGTRAP, &state.previousTrap, nullptr);
  state.bytes = nullptr;
}

std::uint64_t StoreDroppingWindow::Stores() const { return state.stores; }

}  // namespace vorel::hostcpu
