// Standard output and the requests to stop on Windows: console events.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/interruption.h"
#include "platform/win32/calls.h"
#include "platform/win32/console_text.h"

namespace {

volatile LONG stop_event = 0;

// Runs on a thread of its own. Ctrl-C and Ctrl-Break return at once, and
// the run stops at its next check. For a closed window, a logoff or a
// shutdown, Windows ends the process as soon as this returns, so it never
// does: the main thread ends the process once the partial file is gone.
BOOL WINAPI on_console_event(DWORD event) {
  InterlockedExchange(&stop_event, 1);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
    Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool stop_requested() {
  return stop_event != 0;
}

void catch_stop_requests() {
  win32::set_console_ctrl_handler(on_console_event);
}

// As Windows ends a console program on Ctrl-C: a command prompt shows ^C.
void end_by_interruption() {
  std::fflush(stdout);
  ExitProcess(static_cast<UINT>(0xC000013AL));  // STATUS_CONTROL_C_EXIT
}

// A console, not merely any character device: NUL is one of those too.
OutputKind standard_output_kind() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (GetConsoleMode(out, &mode))
    return OutputKind::terminal;
  return GetFileType(out) == FILE_TYPE_DISK ? OutputKind::file
                                            : OutputKind::other;
}

namespace {

void write_console(const std::wstring& lines) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const wchar_t* next = lines.data();
  size_t left = lines.size();
  while (left > 0) {
    // Older consoles take only so much in one call.
    DWORD piece = static_cast<DWORD>(left < 8192 ? left : 8192);
    DWORD put = 0;
    if (!WriteConsoleW(out, next, piece, &put, nullptr) || put == 0)
      return;
    next += put;
    left -= put;
  }
}

void write_bytes(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

}  // namespace

void write_to_terminal(const std::string& text) {
  send_to_console(text, write_console, write_bytes);
}

ConsoleState console_state() {
  ConsoleState state;
  DWORD processes[2];
  state.attached_processes = GetConsoleProcessList(processes, 2);
  DWORD mode;
  state.input_is_console =
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  state.output_is_console =
      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
  return state;
}

void wait_for_enter() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  wchar_t typed[64];
  DWORD got = 0;
  while (ReadConsoleW(in, typed, 64, &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      if (typed[i] == L'\r' || typed[i] == L'\n')
        return;
    }
  }
}
