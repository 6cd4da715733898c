// GLib and fontconfig keep type tables and font caches until exit without a pointer
// LeakSanitizer can follow. Weak, so a suppression list of the test main takes its place.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libfontconfig.so\n";
}
