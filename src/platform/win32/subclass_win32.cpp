/*
 * Reaches comctl32's window subclassing by export number rather than by name, loading the library
 * on first use. Subclassing() resolves the three calls once into a static Calls. SetSubclass
 * refuses to run unless all three were found, so RemoveSubclass and DefSubclass, used only on
 * windows it subclassed, can call theirs without checking.
 */
#include "platform/win32/subclass_win32.h"

#include <stdexcept>

namespace orbuno::platform::win32 {

namespace {

using SetCall = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using RemoveCall = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
using DefCall = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// comctl32's numbers for SetWindowSubclass, RemoveWindowSubclass and
// DefSubclassProc, the same in versions 5.8 and 6.
constexpr WORD kSetNumber = 410, kRemoveNumber = 412, kDefNumber = 413;

struct Calls {
  SetCall set = nullptr;
  RemoveCall remove = nullptr;
  DefCall def = nullptr;
};

template <typename Call>
Call Find(HMODULE module, WORD number) {
  // MAKEINTRESOURCEA turns the number into the ordinal form GetProcAddress accepts, and the step
  // through void* converts the returned FARPROC to the wanted function type.
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(number))));
}

// Found once; the library stays loaded for the process.
const Calls& Subclassing() {
  static const Calls calls = [] {
    Calls found;
    // If the load fails, all three pointers stay null and SetSubclass throws.
    if (HMODULE module = LoadLibraryW(L"comctl32.dll")) {
      found.set = Find<SetCall>(module, kSetNumber);
      found.remove = Find<RemoveCall>(module, kRemoveNumber);
      found.def = Find<DefCall>(module, kDefNumber);
    }
    return found;
  }();
  return calls;
}

}  // namespace

bool SetSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  const Calls& calls = Subclassing();
  if (!calls.set || !calls.remove || !calls.def) throw std::runtime_error("comctl32.dll has no window subclassing");
  return calls.set(window, procedure, id, data) != FALSE;
}

// Reached only for windows SetSubclass subclassed.
void RemoveSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) { Subclassing().remove(window, procedure, id); }

LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Subclassing().def(window, message, wParam, lParam);
}

}  // namespace orbuno::platform::win32
