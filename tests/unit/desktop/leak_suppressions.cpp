// Fontconfig keeps its process-wide font configuration until the process ends, by design; the
// leak checker is told not to count it, and nothing else, so that a Pango layout or Cairo surface
// of ours left behind is still caught.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
