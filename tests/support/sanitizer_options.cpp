// The settings a sanitized build of Kestrin, its tests and its fuzz
// targets start with (built in only with KESTRIN_SANITIZE).  The
// ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS of the environment still
// come after them and win.
//
// A sanitizer's report ends the run with KESTRIN_SANITIZER_STATUS, a
// status Kestrin never uses itself: a test that expects the program to
// fail with status 1 can therefore not pass on a heap overflow.  The leak
// check passes over the memory ncurses keeps until the end on purpose
// (the suppressions file), and over nothing else.

extern "C" {

#define KESTRIN_TEXT(x) #x
#define KESTRIN_STATUS_TEXT(x) KESTRIN_TEXT(x)

const char* __asan_default_options() {
  return "exitcode=" KESTRIN_STATUS_TEXT(KESTRIN_SANITIZER_STATUS) ":detect_leaks=1";
}

const char* __lsan_default_options() {
  return "exitcode=" KESTRIN_STATUS_TEXT(KESTRIN_SANITIZER_STATUS)
         ":suppressions=" KESTRIN_LEAK_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options() {
  return "exitcode=" KESTRIN_STATUS_TEXT(KESTRIN_SANITIZER_STATUS)
         ":halt_on_error=1:print_stacktrace=1";
}

}  // extern "C"
