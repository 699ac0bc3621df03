# The SIMD targets the grade and finish kernels are compiled for, and the grade
# kernel's per-target translation units.
#
# A release build ships every target Highway can dispatch to on x86-64. A
# sanitizer build compiles the baseline and the best target of the machine it
# is built on: the dispatch is still exercised and the tests run the code the
# machine would, at a fraction of the compile time (the instrumented grade
# kernel takes minutes per target).

pkg_check_modules(HWY REQUIRED IMPORTED_TARGET GLOBAL libhwy)

# What Highway 1.0 builds for x86-64 (AVX3_DL only on request).
set(VORNEL_ALL_SIMD_TARGETS BASELINE SSSE3 SSE4 AVX2 AVX3)
if(VORNEL_SANITIZE)
  try_run(best_simd_ran best_simd_built ${CMAKE_BINARY_DIR}/best_simd_target
    ${CMAKE_CURRENT_LIST_DIR}/best_simd_target.cpp
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${HWY_INCLUDE_DIRS}"
    LINK_LIBRARIES ${HWY_LINK_LIBRARIES}
    RUN_OUTPUT_VARIABLE best_simd_target)
  set(VORNEL_SIMD_TARGETS BASELINE)
  if(best_simd_built AND best_simd_ran EQUAL 0 AND best_simd_target IN_LIST VORNEL_ALL_SIMD_TARGETS)
    list(APPEND VORNEL_SIMD_TARGETS ${best_simd_target})
  endif()
  list(REMOVE_DUPLICATES VORNEL_SIMD_TARGETS)
else()
  set(VORNEL_SIMD_TARGETS ${VORNEL_ALL_SIMD_TARGETS})
endif()
message(STATUS "SIMD targets of the kernels: ${VORNEL_SIMD_TARGETS}")

# The macro a translation unit needs to see exactly `targets`: Highway
# compiles every target it is not told to leave out. The baseline (scalar, or
# EMU128 where the compiler builds it well) is never left out.
function(vornel_simd_disabled out)
  set(kept "HWY_SCALAR|HWY_EMU128")
  foreach(simd ${ARGN})
    if(NOT simd STREQUAL "BASELINE")
      string(APPEND kept "|HWY_${simd}")
    endif()
  endforeach()
  set(${out} "HWY_DISABLED_TARGETS=~(${kept})" PARENT_SCOPE)
endfunction()

# vornel_grade_kernel_targets(<prefix> <out-var> TARGETS <simd…> [OPTIONS <option…>]
#                             [LINK <library…>])
# One object library per SIMD target, named <prefix>_grade_<target>, each
# compiling the grade kernel's rows for that target alone; <out-var> gets
# their objects. OPTIONS replace the directory's compile options (a program
# built without the sanitizers); LINK gives the usage requirements.
function(vornel_grade_kernel_targets prefix out)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "TARGETS;OPTIONS;LINK")
  set(objects)
  foreach(simd ${arg_TARGETS})
    string(TOLOWER "${prefix}_grade_${simd}" lib)
    add_library(${lib} OBJECT ${CMAKE_SOURCE_DIR}/engine/core/grade_kernel_target.cpp)
    if(simd STREQUAL "BASELINE")
      set(this HWY_STATIC_TARGET)
      vornel_simd_disabled(disabled)
    else()
      set(this HWY_${simd})
      vornel_simd_disabled(disabled ${simd})
    endif()
    target_compile_definitions(${lib} PRIVATE VORNEL_SIMD_TARGET=${this} ${disabled})
    target_compile_options(${lib} PRIVATE -ffp-contract=off)
    if(VORNEL_SANITIZE)
      # Scope poisoning of the many vector temporaries, with the undefined
      # behaviour checks beside it, took the compiler over ten minutes per
      # target; without it each target compiles in under a minute, every
      # other check kept.
      target_compile_options(${lib} PRIVATE -fno-sanitize-address-use-after-scope)
      if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Clang's pointer-overflow and object-size checks and its stack
        # poisoning on the same code took it over ten minutes per target;
        # without them under a minute and a half. Heap accesses stay checked.
        target_compile_options(${lib} PRIVATE -fno-sanitize=pointer-overflow,object-size
          "SHELL:-mllvm -asan-stack=0")
      endif()
    endif()
    target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/engine/include)
    target_link_libraries(${lib} PRIVATE ${arg_LINK})
    set_target_properties(${lib} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(arg_OPTIONS)
      set_target_properties(${lib} PROPERTIES COMPILE_OPTIONS "${arg_OPTIONS}")
    endif()
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
