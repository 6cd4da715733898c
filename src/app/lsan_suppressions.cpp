// GLib, GObject, GStreamer and fontconfig keep type tables, plugin registries and font caches
// until exit without a pointer LeakSanitizer can follow, and so, now and then, does the SRT
// library the media decoders load. Where no session bus runs, the window library's libdbus
// keeps what its failed attempt to start one allocated (it is freed only by a `dbus_shutdown`
// that is unsafe while anything else may use libdbus). A sanitized build must still end with 0.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\nleak:libfontconfig.so\n"
           "leak:libsrt-gnutls.so\nleak:libdbus-1.so\n";
}

// The window library unloads the X extension libraries it opened at shutdown; what they allocated
// then has no module LeakSanitizer can name, so no suppression could match it. A sanitized build
// keeps every library loaded until exit.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" int dlclose(void*) { return 0; }
#endif
#endif
