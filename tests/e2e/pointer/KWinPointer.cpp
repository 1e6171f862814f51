// A pointer and keyboard for tests on KWin (Wayland), which offers no virtual
// pointer but its fake input, and that only to a program whose desktop entry
// names the interface (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input). One
// command a line on standard input, answering "ok" each time:
//
//   move X Y                          to a position in layout pixels
//   press BUTTON / release BUTTON     left, right or middle
//   click BUTTON [COUNT]              COUNT times in a row
//   key CODE                          a key pressed and released (Linux key code)
//
// KWin stamps each event with the time it takes it in, so the clicks of one
// command are spaced by a short pause to be a double-click.
#include "fake-input-client.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <thread>
#include <wayland-client.h>

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void announce(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
            registry, name, &org_kde_kwin_fake_input_interface, version < 4 ? version : 4));
}

void withdraw(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {announce, withdraw};

uint32_t buttonCode(const std::string& name)
{
    if (name == "right")
        return BTN_RIGHT;
    if (name == "middle")
        return BTN_MIDDLE;
    return BTN_LEFT;
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kwin-pointer: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (fakeInput == nullptr) {
        std::fprintf(stderr, "kwin-pointer: KWin offers this program no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Kelvo tests", "drives the tests' pointer");
    wl_display_roundtrip(display);
    std::cout << "ok" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            int x = 0;
            int y = 0;
            words >> x >> y;
            org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_int(x),
                                                            wl_fixed_from_int(y));
        } else if (command == "press" || command == "release") {
            std::string name;
            words >> name;
            org_kde_kwin_fake_input_button(fakeInput, buttonCode(name), command == "press");
        } else if (command == "click") {
            std::string name;
            int count = 1;
            words >> name >> count;
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    pause(60);
                org_kde_kwin_fake_input_button(fakeInput, buttonCode(name), 1);
                wl_display_roundtrip(display);
                pause(20);
                org_kde_kwin_fake_input_button(fakeInput, buttonCode(name), 0);
                wl_display_roundtrip(display);
            }
        } else if (command == "key") {
            uint32_t code = 0;
            words >> code;
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, 1);
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, 0);
        }
        if (wl_display_roundtrip(display) < 0)
            return 1;
        std::cout << "ok" << std::endl;
    }
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_display_disconnect(display);
    return 0;
}
