#pragma once
// Window messages between components of one process: a program registers a
// handler for one of its windows (and may name the window's parent); a
// component sends a message to a window and gets the handler's answer
// synchronously, as SendMessage does. A window without a handler ignores
// the message (the answer is 0).
#include <cstdint>
#include <functional>

#include "platform/win/types.h"

namespace win {

constexpr uint32_t WM_USER = 0x0400;

using MessageHandler = std::function<intptr_t(HWND hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam)>;

// Registers (or replaces) the handler of a window; an empty handler removes it.
void SetMessageHandler(HWND hwnd, MessageHandler handler);
void RemoveMessageHandler(HWND hwnd);
// Runs the window's handler on the calling thread and returns its answer.
intptr_t SendMessage(HWND hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam);

// The parent of a window as its program declared it (0 when none).
void SetParent(HWND child, HWND parent);
HWND GetParent(HWND hwnd);

}  // namespace win
