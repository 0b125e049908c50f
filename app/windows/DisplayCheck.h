#pragma once

// The Linux program needs a graphical desktop: without one Qt cannot make its windows and aborts the
// program with a message of its own. This check runs before the application object is made; it reads only
// what Qt itself reads to choose its platform (the -platform argument, QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY), so the platforms that need no display (offscreen, used by the tests, and the like)
// start as before.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The exit status of a program started without a display.
constexpr int NoDisplayExitCode = 2;

// The line written on standard error then.
constexpr const char *NoDisplayMessage =
    "KardimoPN512: chybí grafické prostředí (není nastaveno DISPLAY ani WAYLAND_DISPLAY); spusťte program "
    "na pracovní ploše, nebo na virtuální obrazovce příkazem xvfb-run (balík xvfb)";

// True when the platform Qt will use (a list such as "wayland;xcb" where the first that works wins) can
// start with the displays named: xcb needs DISPLAY, wayland WAYLAND_DISPLAY, any other platform (offscreen,
// minimal, vnc, a frame buffer) none. No platform named is Qt's own choice among xcb and wayland.
inline bool DisplayAvailable(std::string_view platform, std::string_view display, std::string_view waylandDisplay)
{
    if (platform.empty())
        return !display.empty() || !waylandDisplay.empty();
    while (!platform.empty()) {
        const size_t end = platform.find(';');
        std::string_view name = platform.substr(0, end);
        // Options follow the name after a colon ("xcb:foo=bar").
        name = name.substr(0, name.find(':'));
        if (name == "xcb") {
            if (!display.empty())
                return true;
        } else if (name.starts_with("wayland")) {
            if (!waylandDisplay.empty())
                return true;
        } else if (!name.empty()) {
            return true;
        }
        platform = end == std::string_view::npos ? std::string_view() : platform.substr(end + 1);
    }
    return false;
}

// Ends the program with NoDisplayMessage and NoDisplayExitCode when it has no display to show its windows
// on. Windows always has one.
inline void ExitWithoutDisplay([[maybe_unused]] int argc, [[maybe_unused]] char **argv)
{
#ifndef _WIN32
    const auto variable = [](const char *name) {
        const char *value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    std::string_view platform = variable("QT_QPA_PLATFORM");
    // Qt's own argument wins over the variable.
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "-platform") == 0 || std::strcmp(argv[k], "--platform") == 0)
            platform = argv[k + 1];
    if (!DisplayAvailable(platform, variable("DISPLAY"), variable("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage);
        std::exit(NoDisplayExitCode);
    }
#endif
}
