# orbuno_embed_resources(OUTPUT FILE...): writes a C++ fragment that defines
# kResources, one { "NAME", bytes } entry per file (NAME: the file name without
# its extension), and re-runs the configuration when a file changes.
function(orbuno_embed_resources output)
  set(arrays "")
  set(entries "")
  set(index 0)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME_WE)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "constexpr std::uint8_t kResource${index}[] = {${bytes}};\n")
    string(APPEND entries "    Resource{\"${name}\", kResource${index}},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    math(EXPR index "${index} + 1")
  endforeach()
  set(content "// Generated from the resource bitmaps; do not edit.\n${arrays}\nconstexpr Resource kResources[] = {\n${entries}};\n")
  file(CONFIGURE OUTPUT ${output} CONTENT "${content}" @ONLY)
endfunction()
