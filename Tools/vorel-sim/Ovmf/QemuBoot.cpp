/*
 * Starts QEMU as a child process and polls the files it writes until an awaited line or text
 * shows, QEMU ends, or the time bound passes. The boot folder holds what passes between the two:
 * the variable store copy, both console files and QEMU's own messages. A RunningQemu owns the
 * child once it is spawned, so it is killed and reaped on every way out.
 */
#include "Tools/vorel-sim/Ovmf/QemuBoot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "Tools/vorel-sim/Ovmf/EndedLines.h"
#include "Tools/vorel-sim/Runner.h"

extern char** environ;

namespace vorel::sim {

namespace {

constexpr const char* kVariablesCopy = "variables.fd";
constexpr const char* kQemuMessagesFile = "qemu-messages.txt";
constexpr std::chrono::milliseconds kPollInterval{20};

// A file that is not there yet reads as an empty text and not as an error, which the first polls
// rely on while QEMU is starting.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Kills and reaps QEMU when the boot ends, however it ends.
class RunningQemu {
 public:
  explicit RunningQemu(pid_t pid) : pid_(pid) {}
  RunningQemu(const RunningQemu&) = delete;
  RunningQemu& operator=(const RunningQemu&) = delete;
  ~RunningQemu() { Stop(); }

  // True once QEMU has ended on its own.
  bool Ended() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its number may be given to another process; zero keeps
      // Stop from killing that one.
      pid_ = 0;
    }
    return pid_ == 0;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

 private:
  pid_t pid_;
};

std::vector<std::string> Arguments(const QemuBoot& boot) {
  const std::filesystem::path variables = boot.folder / kVariablesCopy;
  // Unit 0 is the firmware, read-only, and unit 1 the copied variable store, which the guest may
  // write. -no-reboot turns a guest reset into QEMU's exit, so a resetting guest ends the wait and
  // does not boot again.
  std::vector<std::string> arguments = {
      boot.program,
      "-machine", "q35,smm=on,accel=tcg",
      "-m", "256",
      "-global", "driver=cfi.pflash01,property=secure,value=on",
      "-drive", "if=pflash,format=raw,unit=0,readonly=on,file=" + boot.firmwareCode.string(),
      "-drive", "if=pflash,format=raw,unit=1,file=" + variables.string(),
      "-display", "none",
      "-nodefaults",
      "-no-reboot",
      "-serial", "file:" + (boot.folder / kSerialFile).string(),
      "-debugcon", "file:" + (boot.folder / kDebugConsoleFile).string(),
      "-global", "isa-debugcon.iobase=0x402",
  };
  arguments.insert(arguments.end(), boot.extraArguments.begin(), boot.extraArguments.end());
  return arguments;
}

// Whether the text holds a line that starts with `start` and has been ended.
bool HoldsEndedLine(const std::string& text, const std::string& start) {
  const std::vector<std::string_view> lines = EndedLines(text);
  return std::any_of(lines.begin(), lines.end(), [&start](std::string_view line) { return line.starts_with(start); });
}

}  // namespace

QemuBootResult BootQemu(const QemuBoot& boot) {
  std::error_code error;
  std::filesystem::copy_file(boot.firmwareVariables, boot.folder / kVariablesCopy,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    throw RunnerError("cannot copy the firmware's variable store " + boot.firmwareVariables.string() + ": " +
                      error.message());
  }
  const std::vector<std::string> arguments = Arguments(boot);
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, which must stay unchanged until the spawn.
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string messages = (boot.folder / kQemuMessagesFile).string();
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order added, so stderr joins the messages file stdout was just pointed
  // at.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, boot.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    throw RunnerError("cannot start " + boot.program + " (Debian's qemu-system-x86): " + std::strerror(spawned));
  }

  RunningQemu qemu(pid);
  QemuBootResult result;
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    // Asked before the files are read: if QEMU has ended by now, the reads below see all it wrote.
    // The awaited text is tested ahead of this flag, so a QEMU that wrote it and then exited
    // counts as reached.
    const bool ended = qemu.Ended();
    result.debugConsole = ReadText(boot.folder / kDebugConsoleFile);
    result.serial = ReadText(boot.folder / kSerialFile);
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if ((!boot.untilDebugConsoleLine.empty() && HoldsEndedLine(result.debugConsole, boot.untilDebugConsoleLine)) ||
        (!boot.untilSerialShows.empty() && result.serial.find(boot.untilSerialShows) != std::string::npos)) {
      result.reached = true;
      break;
    }
    if (ended) {
      result.exited = true;
      break;
    }
    if (result.elapsed >= boot.bound) {
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // The messages are read only after QEMU is gone, so that it can add nothing more to them.
  qemu.Stop();
  result.qemuMessages = ReadText(messages);
  return result;
}

}  // namespace vorel::sim
