# orbuno_split_debug_info(TARGET): after each link, keeps the target's debug
# information and symbols in FILE.debug beside it, strips the binary and
# leaves in it a debug link to that file (its name and checksum), so that
# what ships is small and a crash address can still be read with the file
# kept in the build folder.
function(orbuno_split_debug_info target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy is needed to split the debug information of ${target}")
  endif()
  set(binary $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${binary} ${binary}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all ${binary}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${binary}.debug ${binary}
    VERBATIM)
endfunction()
