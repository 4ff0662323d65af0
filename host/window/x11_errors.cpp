#include "host/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace host::x11_errors {
namespace {

XErrorHandler previous = nullptr;

int on_error(Display* d, XErrorEvent* e) {
    // The event had nobody to go to; nothing else depended on it.
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return previous ? previous(d, e) : 0;
}

}  // namespace

void pass_events_to_lost_windows() {
    static bool done = false;
    if (done) return;
    done = true;
    // The Xlib SDL itself uses; it stays loaded for the process's life.
    void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    const auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "XSetErrorHandler"));
    if (set) previous = set(on_error);
}

}  // namespace host::x11_errors
