// Fontconfig, under FLTK's text drawing, keeps caches that LeakSanitizer reports as leaks at exit.
// Only the test programs that open real windows link this; the sanitizer runtime finds the
// function by its exported name.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
