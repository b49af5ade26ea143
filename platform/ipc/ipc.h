#pragma once

// The window directory: how the top-level windows of this user's other running programs are
// found and reached.
//
// A process that has top-level windows listens on the Unix socket "<pid>.sock" (mode 0600) in
// the window socket folder (runtime_folder.h). Other processes list its top-level windows there
// (`enum_windows`, `find_window`), hand a WM_COPYDATA to one of them (`send_message`) and bring
// one to the front (`set_foreground_window`). Each request is answered only after the receiving
// thread's window procedure has handled it, so the data is in the receiver's hands when the
// sender's call returns. Both ends refuse a peer of another user (SO_PEERCRED), and a client
// refuses sockets that are not sockets, belong to someone else or have a mode other than 0600,
// and folders that are not private. Every request is bounded by a time-out and every answer
// by a size cap.

#include <cstdint>

namespace platform {

// Longest wait for one request to another process (connect, send, answer), in real
// milliseconds. Default 5000.
void set_ipc_timeout_ms(std::uint32_t ms);
std::uint32_t ipc_timeout_ms();

// The largest WM_COPYDATA payload sent or accepted, in bytes: 65536 (a command line of
// 32768 UTF-16 code units).
constexpr std::uint32_t ipc_max_copy_data = 65536;

// True while this process listens in the window directory (it has top-level windows and the
// folder is safe).
bool ipc_listening();

} // namespace platform
