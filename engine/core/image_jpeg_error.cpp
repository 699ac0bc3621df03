/*
 * Turns libjpeg's fatal errors into a longjmp, leaving the formatted message in the trap.
 */
#include "core/image_jpeg_error.h"

namespace vornel {
namespace {

void stay_quiet(j_common_ptr) {}

[[noreturn]] void leave_on_error(j_common_ptr cinfo) {
  // The cast works because manager is the trap's first member, so both share one address.
  auto *trap = reinterpret_cast<JpegErrorTrap *>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

}  // namespace

jpeg_error_mgr *arm_jpeg_error_trap(JpegErrorTrap &trap) {
  jpeg_error_mgr *manager = jpeg_std_error(&trap.manager);
  manager->error_exit = leave_on_error;
  manager->output_message = stay_quiet;
  trap.message[0] = '\0';
  return manager;
}

}  // namespace vornel
