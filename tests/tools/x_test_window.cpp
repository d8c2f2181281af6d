// A plain X window for the tests, as a screen saver daemon makes one for its
// program: `x_test_window WIDTH HEIGHT` maps it, prints its id in hexadecimal,
// then takes "resize WIDTH HEIGHT" lines on its standard input until it ends.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x_test_window WIDTH HEIGHT\n");
        return 2;
    }
    Display* const display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_test_window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                              static_cast<unsigned>(std::atoi(argv[1])),
                                              static_cast<unsigned>(std::atoi(argv[2])), 0,
                                              WhitePixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "x_test_window");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        unsigned width = 0;
        unsigned height = 0;
        if (words >> verb >> width >> height && verb == "resize") {
            XResizeWindow(display, window, width, height);
            XSync(display, False);
        }
    }
    XCloseDisplay(display);
    return 0;
}
