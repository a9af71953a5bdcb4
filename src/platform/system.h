// Services of the operating system and window system that belong to no window.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/types.h"

namespace orbuno::platform {

int ShowMessageBox(NativeHandle owner, std::u16string_view text, std::u16string_view caption,
                   unsigned flags);

// The process's local atom table.
std::uint16_t AddAtom(std::u16string_view name);
void DeleteAtom(std::uint16_t atom);

// System-wide hot keys, delivered to the window as Form::UserHotKey(id).
bool RegisterHotKey(NativeHandle window, int id, unsigned modifiers, unsigned virtualKey);
void UnregisterHotKey(NativeHandle window, int id);

Point CursorPos();

// The shell's "open" verb on a file, normal show state; the result is not told.
void ShellOpen(std::u16string_view path);

// Runs the handler of a user event or a timer. A failure in it goes no
// further: it is reported as the UI reports unhandled errors, in a message
// box with its text (a WideTextError's whole), captioned with the
// application's title.
void RunHandler(const std::function<void()>& handler);
void SetApplicationTitle(std::u16string_view title);

// Runs a task later on the UI thread, from any thread.
void PostTask(std::function<void()> task);

// Delivers window messages, timers and posted tasks until `done` holds or the
// time runs out; returns whether `done` held.
bool RunMessageLoop(const std::function<bool()>& done, std::uint32_t timeoutMilliseconds);

}  // namespace orbuno::platform
