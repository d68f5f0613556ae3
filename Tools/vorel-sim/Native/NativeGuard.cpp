/*
 * Runs calls into the module so that a memory fault, a dead loop or an endless spin comes back as
 * a Fault. Run sets a return point and a deadline; the signal handler, the dead-loop handler and
 * the wrapped pause each describe what happened and jump back there through Leave. They share one
 * global GuardState, since none of them is passed the guard. That state exists from the guard's
 * constructor to its destructor, and its return point may be used only while Run is active.
 */
#include "Tools/vorel-sim/Native/NativeGuard.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <ucontext.h>

#include <array>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Library/ProcessorInstructions.h"

// With --wrap, the linker resolves this name to the module's own CpuPause.
extern "C" VOID EFIAPI __real_CpuPause(VOID);

namespace vorel::sim {

namespace {

struct GuardState {
  machine::VirtualClock* clock = nullptr;
  machine::Picoseconds deadline = 0;
  bool running = false;
  sigjmp_buf exit;
  // Carries the description across the jump, which itself can pass only an int.
  Fault fault;
  struct sigaction previousSegv {};
  struct sigaction previousBus {};
};

// The signal handlers and the wrapped pause reach the installed guard here.
GuardState storage;
// Null while no guard is installed.
GuardState* state = nullptr;

std::string Hex(std::uint32_t value) {
  char text[sizeof("0x00000000")];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

// The seam function each pass of the module's dead loop calls.
constexpr const char* kDeadLoopPassFunction = "CpuDeadLoopPause";
constexpr int kBacktraceDepth = 32;

// Names the code at `address` by the nearest exported symbol below it (the
// program is linked with -rdynamic, so the module's functions are exported).
void Locate(const void* address, Fault& fault) {
  // Set before the lookup, so a fault at an address in no loaded image still says where it was.
  fault.address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
  Dl_info information{};
  if (dladdr(address, &information) == 0) {
    return;
  }
  if (information.dli_fname != nullptr) {
    fault.image = std::filesystem::path(information.dli_fname).filename().string();
  }
  if (information.dli_sname != nullptr) {
    fault.symbol = information.dli_sname;
    // An address 0x24 bytes past the start of its symbol gives offset 0x24.
    fault.offset = static_cast<std::uint32_t>(static_cast<const char*>(address) -
                                              static_cast<const char*>(information.dli_saddr));
  }
}

// The code that called `function`, found on the current call stack.
const void* CallerOf(const char* function) {
  std::array<void*, kBacktraceDepth> frames{};
  const int depth = backtrace(frames.data(), kBacktraceDepth);
  // Stops one frame early, because a match is answered with the frame after it.
  for (int index = 0; index + 1 < depth; index++) {
    Dl_info information{};
    if (dladdr(frames[index], &information) != 0 && information.dli_sname != nullptr &&
        std::strcmp(information.dli_sname, function) == 0) {
      return frames[index + 1];
    }
  }
  return nullptr;
}

// The jump runs no destructors, so the fault is first moved to storage that outlives the abandoned
// frames.
[[noreturn]] void Leave(Fault fault) {
  state->fault = std::move(fault);
  siglongjmp(state->exit, 1);
}

void OnMemoryFault(int signal, siginfo_t* information, void* context) {
  if (state == nullptr || !state->running) {
    // Not the module's doing: let the fault end the process as it would have.
    std::signal(signal, SIG_DFL);
    // The handler is installed with SA_NODEFER, so the signal is not blocked here and the default
    // action takes effect at once.
    std::raise(signal);
    return;
  }
  const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(information->si_addr));
  Fault fault;
  fault.kind = "unmapped-access";
  fault.description = "access to " + Hex(address) + ", where nothing is mapped";
#if defined(__i386__)
  // The registers are those of the interrupted code, so EIP gives the faulting instruction rather
  // than a place in this handler. Other processors report only the address accessed.
  const auto* machineContext = static_cast<const ucontext_t*>(context);
  const greg_t* registers = machineContext->uc_mcontext.gregs;
  Locate(reinterpret_cast<const void*>(registers[REG_EIP]), fault);
  fault.registers = {{"eax", registers[REG_EAX]}, {"ebx", registers[REG_EBX]}, {"ecx", registers[REG_ECX]},
                     {"edx", registers[REG_EDX]}, {"esi", registers[REG_ESI]}, {"edi", registers[REG_EDI]},
                     {"ebp", registers[REG_EBP]}, {"esp", registers[REG_ESP]}, {"eip", registers[REG_EIP]}};
#else
  (void)context;
#endif
  Leave(std::move(fault));
}

void OnDeadLoopPass(volatile std::uint32_t* release, std::uint64_t pass) {
  if (pass < NativeGuard::kDeadLoopPassLimit) {
    return;
  }
  Fault fault;
  fault.kind = "dead-loop";
  fault.description = "the module entered its dead loop after a failed assertion, and nothing releases it";
  (void)release;
  // If the backtrace does not show the pause function, the fault is still reported, only without a
  // location.
  if (const void* loop = CallerOf(kDeadLoopPassFunction)) {
    Locate(loop, fault);
  }
  Leave(std::move(fault));
}

void InstallHandler(int signal, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_sigaction = OnMemoryFault;
  // SA_SIGINFO passes the fault address and the registers. SA_NODEFER keeps the signal unblocked
  // while its handler runs.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, &previous);
}

}  // namespace

NativeGuard::NativeGuard(hostcpu::HostProcessor& cpu, machine::VirtualClock& clock) {
  // Has to precede the reset of the storage, which would otherwise wipe the signal actions that
  // the installed guard must restore.
  if (state != nullptr) {
    throw std::logic_error("a second native guard while one is installed");
  }
  storage = GuardState{};
  state = &storage;
  state->clock = &clock;
  InstallHandler(SIGSEGV, state->previousSegv);
  InstallHandler(SIGBUS, state->previousBus);
  cpu.deadLoopHandler = OnDeadLoopPass;
}

NativeGuard::~NativeGuard() {
  // The saved actions are reached through state, so both are restored before it is cleared.
  sigaction(SIGSEGV, &state->previousSegv, nullptr);
  sigaction(SIGBUS, &state->previousBus, nullptr);
  state = nullptr;
}

// Gives either a value or a fault, never both. Calls must not be nested: an inner one would
// overwrite the return point and deadline of the outer.
GuardedCall NativeGuard::Run(const std::function<std::uint32_t()>& call) {
  GuardedCall result;
  state->deadline = state->clock->Now() + kCallVirtualTimeBound;
  state->running = true;
  // Returns 0 when the point is set and 1 when Leave jumps back. The second argument also saves
  // the signal mask, so the jump restores it.
  if (sigsetjmp(state->exit, 1) == 0) {
    result.value = call();
  } else {
    result.fault = state->fault;
  }
  state->running = false;
  return result;
}

}  // namespace vorel::sim

using vorel::sim::state;

// Every spin loop of the module gives the pause hint; the program is linked with
// --wrap=CpuPause so that each one is measured against the call's budget.
extern "C" VOID EFIAPI __wrap_CpuPause(VOID) {
  __real_CpuPause();
  // The deadline itself is still within the budget; only a later time ends the call.
  if (state != nullptr && state->running && state->clock->Now() > state->deadline) {
    vorel::sim::Fault fault;
    fault.kind = "runaway";
    fault.description = "one call spun for more than " +
                        std::to_string(vorel::sim::kCallVirtualTimeBound / vorel::machine::kPicosecondsPerSecond) +
                        " s of virtual time";
    // The return address lies in the code that asked for the pause, so the fault names the
    // spinning function and not this wrapper.
    vorel::sim::Locate(__builtin_return_address(0), fault);
    vorel::sim::Leave(std::move(fault));
  }
}
