#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "platform/utf16.h"
#include "process_runner.h"
#include "temp_dir.h"

namespace {

// The exit code of a run that was stopped for taking too long: one of the
// codes that count as an exception.
const DWORD kTimedOut = 0xC0000102;

// Quotes one argument so that the child's runtime splits it back out
// unchanged: backslashes count only where they run into a double quote.
std::string quote_argument(const std::string& argument) {
  if (!argument.empty() &&
      argument.find_first_of(" \t\n\v\"") == std::string::npos)
    return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// Command lines and paths go to Windows in UTF-16, as Explorer and a
// command prompt hand them over, whatever the ANSI code page.
std::wstring wide(const std::string& utf8) {
  std::u16string utf16;
  if (!utf16_from_utf8(utf8, &utf16))
    std::abort();
  return std::wstring(utf16.begin(), utf16.end());
}

HANDLE inheritable_file(const std::string& path, DWORD access, DWORD how) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE handle = CreateFileW(wide(path).c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, how,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    std::abort();
  return handle;
}

std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

RunResult run_command_line(const std::string& program,
                           const std::string& typed_arguments,
                           const RunOptions& options) {
  // Only what Windows itself can do: no limits, launchers or terminals.
  if (options.file_size_limit >= 0 || options.address_space_limit >= 0 ||
      !options.launcher.empty() || options.output_to_terminal) {
    std::abort();
  }
  // The child's output goes to files, read once it has ended.
  TempDir streams;
  HANDLE in = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritable_file(streams / "out", GENERIC_WRITE, CREATE_NEW);
  HANDLE err = inheritable_file(streams / "err", GENERIC_WRITE, CREATE_NEW);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring absolute = std::filesystem::absolute(program).wstring();
  std::wstring command_line =
      wide(quote_argument(std::filesystem::absolute(program).u8string()) + " " +
           typed_arguments);
  PROCESS_INFORMATION process = {};
  std::wstring directory = wide(options.working_directory);
  if (!CreateProcessW(absolute.c_str(), &command_line[0], nullptr, nullptr,
                      TRUE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup,
                      &process)) {
    std::abort();
  }
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  // A tool that hangs fails its test at once, not after the suite's limit.
  DWORD code = kTimedOut;
  bool timed_out = WaitForSingleObject(
                       process.hProcess,
                       static_cast<DWORD>(options.time_limit_seconds) * 1000) !=
                   WAIT_OBJECT_0;
  if (timed_out) {
    TerminateProcess(process.hProcess, kTimedOut);
    WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  RunResult result;
  result.timed_out = timed_out;
  // Codes from 0xC0000000 up are exceptions, Windows' counterpart of a
  // signal: an access violation, a stack overflow.
  if (code >= 0xC0000000u) {
    result.signal = static_cast<int>(code);
  } else {
    result.exit_status = static_cast<int>(code);
  }
  result.out = text(read_file(streams / "out"));
  result.err = text(read_file(streams / "err"));
  return result;
}

RunResult run_program(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  std::string typed;
  for (const std::string& argument : arguments)
    typed += (typed.empty() ? "" : " ") + quote_argument(argument);
  return run_command_line(program, typed, options);
}

bool text_from_output(const std::string& bytes, std::string* text) {
  // A text stream writes each line feed as CR LF and leaves a lone CR be.
  std::string printed;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      continue;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
      return false;
    printed.push_back(bytes[i]);
  }
  *text = printed;
  return true;
}
