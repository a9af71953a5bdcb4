// orbuno-dict make: a dictionary the plug-in accepts, from plain lists of
// answers, one list per language.
#pragma once

#include <span>

namespace orbuno::dicttool {

// Runs `orbuno-dict make` with the arguments after "make"; returns the exit
// status (0 written, 1 an answer list is at fault or the file cannot be
// written, 2 usage error).
int MakeCommand(std::span<char* const> args);

}  // namespace orbuno::dicttool
