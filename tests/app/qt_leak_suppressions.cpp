// Allocations LeakSanitizer reports in the application test programs that are
// not ours:
// - fontconfig keeps its configuration, which Qt's font database loads once;
// - the HEVC encoder that writes the HEIC fixtures keeps a few allocations for
//   the life of the process;
// - a Qt thread frees its per-thread data only as it finishes exiting, after
//   QThread::wait() has returned, so a test that ends right after its engine
//   worker stopped can see that block reported. Qt is built without frame
//   pointers, so a stack that reaches into QtCore never shows our own frames:
//   a leak of an object we allocate is still reported through our frame;
// - exiv2 registers each namespace prefix it meets in a packet in a registry
//   that lives as long as the process.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libx265.so\n"
         "leak:libQt6Core.so\n"
         "leak:libfontconfig.so\n"
         "leak:Exiv2::XmpProperties::registerNs\n";
}
