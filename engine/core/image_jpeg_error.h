#pragma once

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace vornel {

// libjpeg reports a fatal error by longjmp to `jump`, with its message kept
// here; code between setjmp and the jump must hold only plain C data.
struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Sets the trap up and answers the error manager to hang on a codec struct.
// Warnings about recoverable damage are dropped: the engine keeps standard
// error quiet.
jpeg_error_mgr *arm_jpeg_error_trap(JpegErrorTrap &trap);

}  // namespace vornel
