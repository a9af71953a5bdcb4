// What an interrupted tool leaves: nothing it was writing. Files written
// aside (NewFile, NewFiles) note here what undoes them while they live; the
// handler that a tool installs runs those steps when the tool is
// interrupted. Only a tool installs it: a library inside another program's
// process leaves that program's signals alone.
#pragma once

#include <functional>

namespace orbuno::platform {

// On SIGINT, SIGTERM and SIGHUP removes the files being written aside and
// puts back what a commit had replaced so far, then ends the program as the
// signal does, so its exit status tells the signal. A signal that was
// ignored stays ignored. (POSIX; nothing on Windows.)
void RemoveTemporariesOnInterrupt();

namespace files {

// A step that undoes a file: `path` removed (a folder: `folder`), or, with
// `restore`, renamed back to `restore`. The strings must live until the
// step is forgotten; steps run last first.
void Remember(const char* path, const char* restore = nullptr, bool folder = false);
// Makes the file (`make` returns whether it did) and remembers `path` in
// one change, so that a handler in another thread (interrupts held in this
// one reach the others) never finds it made and not remembered.
bool MadeAndRemembered(const char* path, const std::function<bool()>& make);
// Forgets the step remembered for `path` (the same pointer).
void Forget(const char* path);
// Runs the step remembered for `path` and forgets it.
void Undo(const char* path);
// Runs every step remembered, last first, and keeps the others from
// remembering more: what an interrupted tool does last.
void UndoAll();

}  // namespace files
}  // namespace orbuno::platform
