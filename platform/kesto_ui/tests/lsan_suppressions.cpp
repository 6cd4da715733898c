// Fontconfig keeps its font caches until exit without a pointer LeakSanitizer can follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
