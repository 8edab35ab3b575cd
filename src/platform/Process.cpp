#include "platform/Process.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace shipmatch::platform {

namespace {

void writeAll(const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t put = ::write(STDERR_FILENO, data, size);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // standard error is gone: nothing left to tell anyone
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

std::string baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Every traceback row names the program itself, whichever image holds the frame.
std::string executableBaseName() {
  char path[4096];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
  if (size <= 0) return program_invocation_short_name;
  return baseName(std::string_view(path, static_cast<std::size_t>(size)));
}

// A search of the program's own dynamic symbol table for the routine that
// holds `address`. A statically linked program has no dynamic loader for
// backtrace_symbols to ask, but keeps the table of the routines it exports.
struct OwnRoutineSearch {
  std::uintptr_t address = 0;
  const char* name = nullptr;
};

// The dynamic section's addresses, as the loader left them: relocated, or
// still relative to the image's base.
std::uintptr_t dynamicAddress(const dl_phdr_info& image, ElfW(Addr) value) {
  return value < image.dlpi_addr ? image.dlpi_addr + value : value;
}

int searchOwnImage(dl_phdr_info* image, std::size_t, void* data) {
  auto& search = *static_cast<OwnRoutineSearch*>(data);
  const ElfW(Dyn)* dynamic = nullptr;
  for (int i = 0; i < image->dlpi_phnum; ++i) {
    if (image->dlpi_phdr[i].p_type == PT_DYNAMIC) {
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(image->dlpi_addr + image->dlpi_phdr[i].p_vaddr);
    }
  }
  if (dynamic == nullptr) return 1;  // the program comes first; it has no table
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  const ElfW(Word)* hash = nullptr;  // its second word is the count of symbols
  for (; dynamic->d_tag != DT_NULL; ++dynamic) {
    const std::uintptr_t at = dynamicAddress(*image, dynamic->d_un.d_ptr);
    if (dynamic->d_tag == DT_SYMTAB) symbols = reinterpret_cast<const ElfW(Sym)*>(at);
    if (dynamic->d_tag == DT_STRTAB) names = reinterpret_cast<const char*>(at);
    if (dynamic->d_tag == DT_HASH) hash = reinterpret_cast<const ElfW(Word)*>(at);
  }
  if (symbols == nullptr || names == nullptr || hash == nullptr) return 1;
  const std::uintptr_t offset = search.address - image->dlpi_addr;
  for (ElfW(Word) i = 1; i < hash[1]; ++i) {
    const ElfW(Sym)& symbol = symbols[i];
    if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_value <= offset &&
        offset < symbol.st_value + symbol.st_size) {
      search.name = names + symbol.st_name;
      break;
    }
  }
  return 1;
}

// The mangled name of the exported routine of the program that holds
// `address`, or nothing.
std::string ownRoutineAt(void* address) {
  OwnRoutineSearch search;
  search.address = reinterpret_cast<std::uintptr_t>(address);
  ::dl_iterate_phdr(searchOwnImage, &search);
  return search.name != nullptr ? search.name : "";
}

// The routine's mangled name as backtrace_symbols gives it, in
// "image(routine+0xoffset) [0xaddress]"; empty for frames that the dynamic
// symbol table does not name.
std::string_view routineOfSymbol(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return {};
  const std::size_t end = text.find_first_of("+)", open + 1);
  if (end == std::string_view::npos) return {};
  return text.substr(open + 1, end - open - 1);
}

CallFrame describeFrame(void* address, const char* symbol) {
  CallFrame frame;
  frame.address = reinterpret_cast<std::uintptr_t>(address);
  frame.routine = "Unknown";
  frame.image = executableBaseName();
  std::string mangled(routineOfSymbol(symbol != nullptr ? symbol : ""));
  if (mangled.empty()) mangled = ownRoutineAt(address);
  if (mangled.empty()) {
    return frame;
  }
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  frame.routine = status == 0 && demangled ? demangled.get() : mangled;
  return frame;
}

// The signals that stand for the console events.
constexpr int consoleSignals[] = {SIGINT, SIGQUIT, SIGHUP};

std::atomic<ConsoleEventHandler> consoleEventHandler{nullptr};

void onConsoleSignal(int signalNumber) {
  const ConsoleEventHandler handler = consoleEventHandler.load();
  if (handler == nullptr) {
    return;
  }
  switch (signalNumber) {
    case SIGINT:
      handler(ConsoleEvent::Interrupt);
      break;
    case SIGQUIT:
      handler(ConsoleEvent::Break);
      break;
    case SIGHUP:
      handler(ConsoleEvent::Close);
      break;
    default:
      break;
  }
}

}  // namespace

bool holdStandardDescriptors() noexcept {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // open gives the lowest free descriptor, which is this one. Where there
    // is no /dev/null, a path handle of the root holds the place: reads and
    // writes on it fail, and nothing of the run's files is behind it.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) opened = ::open("/", O_PATH);
    if (opened != descriptor) return false;
  }
  return true;
}

void ignoreWriteSignals() noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGPIPE, SIGXFSZ}) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

void writeStandardError(std::string_view text) noexcept {
  // Each LF takes two bytes; the buffer goes out whenever it is full.
  char translated[8192];
  std::size_t used = 0;
  for (const char c : text) {
    if (used + 2 > sizeof translated) {
      writeAll(translated, used);
      used = 0;
    }
    if (c == '\n') {
      translated[used++] = '\r';
    }
    translated[used++] = c;
  }
  writeAll(translated, used);
}

void writeStandardErrorRaw(const char* data, std::size_t size) noexcept { writeAll(data, size); }

void exitProcess(std::uint32_t status) { std::exit(static_cast<int>(status & 0xFFu)); }

void exitImmediately(int status) noexcept { ::_exit(status); }

std::vector<CallFrame> walkCallFrames(int limit) {
  std::vector<CallFrame> frames;
  if (limit <= 0) {
    return frames;
  }
  // Frames of this function and of anything wrapping backtrace() come first;
  // the caller's frame is the one that returns where this call returns.
  constexpr int ownFramesAtMost = 4;
  std::vector<void*> addresses(static_cast<std::size_t>(limit + ownFramesAtMost));
  const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
  const void* const returnAddress = __builtin_return_address(0);
  int first = 1;
  for (int i = 0; i < count && i <= ownFramesAtMost; ++i) {
    if (addresses[static_cast<std::size_t>(i)] == returnAddress) {
      first = i;
      break;
    }
  }
  if (count <= first) {
    return frames;
  }
  const int last = std::min(count, first + limit);
  const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(addresses.data(), count),
                                                              &std::free);
  frames.reserve(static_cast<std::size_t>(last - first));
  for (int i = first; i < last; ++i) {
    frames.push_back(describeFrame(addresses[static_cast<std::size_t>(i)], symbols ? symbols.get()[i] : nullptr));
  }
  return frames;
}

void installConsoleEventHandler(ConsoleEventHandler handler) {
  consoleEventHandler.store(handler);
  struct sigaction action {};
  action.sa_handler = onConsoleSignal;
  // One event at a time: the handler ends the process, a second must wait.
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : consoleSignals) sigaddset(&action.sa_mask, signalNumber);
  action.sa_flags = 0;
  for (const int signalNumber : consoleSignals) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

ConsoleEventsHeld::ConsoleEventsHeld() noexcept {
  sigset_t held;
  sigemptyset(&held);
  for (const int signalNumber : consoleSignals) sigaddset(&held, signalNumber);
  sigaddset(&held, SIGTERM);
  held_ = ::sigprocmask(SIG_BLOCK, &held, &before_) == 0;
}

ConsoleEventsHeld::~ConsoleEventsHeld() {
  if (held_) ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace shipmatch::platform
