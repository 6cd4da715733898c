// GStreamer and GLib keep their registries, type tables and thread pools until exit without a
// pointer LeakSanitizer can follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgstreamer-1.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
           "leak:libfontconfig.so\n";
}
