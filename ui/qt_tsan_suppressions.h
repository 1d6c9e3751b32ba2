// ThreadSanitizer's built-in suppressions for a program that paints with Qt. Qt hands large
// fills, scalings and image conversions to its own thread pool and synchronises it with
// primitives ThreadSanitizer cannot see into (Qt is not instrumented), so it would report
// races inside Qt that are not there. Only frames in Qt's libraries match; our own code does
// not. Include this in exactly one file of each such program; builds without the sanitizer
// never call it.
#pragma once

extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n";
}
