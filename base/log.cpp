// The log file: opened (and emptied) when the engine starts a protocol, closed by its destructor at
// exit, written one whole line at a time by both threads. Standard output is written the same way.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "base/base.h"

namespace {

// Until it is opened, and when the file cannot be opened, every write is a no-op: a program that
// only links the engine (a tool, --help) leaves the working folder's log alone.
std::ofstream LogStream;
std::mutex LogLock;
std::mutex OutputLock;

template <typename Number>
void AppendNumber(std::string& out, Number value, int base) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  out.append(digits, end);
}

}  // namespace

void OpenLog(const char* path) {
  std::lock_guard<std::mutex> hold(LogLock);
  LogStream.open(path, std::ios::out | std::ios::trunc);
}

void LogWrite(std::string_view line) {
  std::lock_guard<std::mutex> hold(LogLock);
  LogStream.write(line.data(), std::streamsize(line.size()));
  LogStream.flush();
}

void OutputWrite(std::string_view text) {
  std::lock_guard<std::mutex> hold(OutputLock);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void AppendField(std::string& out, const char* text) { out += text; }
void AppendField(std::string& out, std::string_view text) { out += text; }
void AppendField(std::string& out, int value) { AppendNumber(out, value, 10); }
void AppendField(std::string& out, unsigned value) { AppendNumber(out, value, 10); }
void AppendField(std::string& out, uint64_t value) { AppendNumber(out, value, 10); }
void AppendField(std::string& out, Hex value) { AppendNumber(out, value.value, 16); }
