// GLib, GObject, GStreamer and fontconfig keep type tables, plugin registries and font caches
// until exit without a pointer LeakSanitizer can follow; a sanitized build must still end with 0.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\nleak:libfontconfig.so\n";
}
