# vornel_embed(<target> <symbol> <file>)
# Links the bytes of <file> into <target> and generates the header
# "embedded/<symbol>.h" declaring `std::string_view vornel::embedded::<symbol>()`.
# The bytes are pulled in with the assembler's .incbin, so large data files
# cost no compile time; the object is rebuilt whenever the file changes.
function(vornel_embed target symbol file)
  get_filename_component(file "${file}" ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(header ${dir}/${symbol}.h)
  set(source ${dir}/${symbol}.cpp)
  file(CONFIGURE OUTPUT ${header} CONTENT [=[
#pragma once
#include <string_view>

namespace vornel::embedded {
std::string_view @symbol@();
}
]=] @ONLY)
  file(CONFIGURE OUTPUT ${source} CONTENT [=[
#include "embedded/@symbol@.h"

__asm__(".section .rodata\n"
        ".balign 16\n"
        ".hidden vornel_embedded_@symbol@_begin\n"
        "vornel_embedded_@symbol@_begin:\n"
        ".incbin \"@file@\"\n"
        ".hidden vornel_embedded_@symbol@_end\n"
        "vornel_embedded_@symbol@_end:\n"
        ".byte 0\n"
        ".previous\n");

extern "C" const char vornel_embedded_@symbol@_begin[];
extern "C" const char vornel_embedded_@symbol@_end[];

namespace vornel::embedded {
std::string_view @symbol@() {
  return {vornel_embedded_@symbol@_begin,
          static_cast<std::size_t>(vornel_embedded_@symbol@_end - vornel_embedded_@symbol@_begin)};
}
}
]=] @ONLY)
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${source})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
