#include "host/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <csignal>

#include "cli/run_end.h"

namespace host::x11_errors {
namespace {

XErrorHandler previous = nullptr;
volatile unsigned long watched = 0;

int on_error(Display* d, XErrorEvent* e) {
    // The event had nobody to go to; nothing else depended on it.
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    if (watched != 0 && e->resourceid == watched &&
        (e->error_code == BadWindow || e->error_code == BadDrawable))
        cli::run_end::die_of(SIGHUP);
    return previous ? previous(d, e) : 0;
}

// Xlib ends the process if this returns.
int on_io_error(Display*) { cli::run_end::die_of(SIGHUP); }

}  // namespace

void install() {
    static bool done = false;
    if (done) return;
    done = true;
    // The Xlib SDL itself uses; it stays loaded for the process's life.
    void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
    if (const auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "XSetErrorHandler")))
        previous = set(on_error);
    if (const auto set = reinterpret_cast<SetIoHandler>(::dlsym(lib, "XSetIOErrorHandler"))) set(on_io_error);
}

void watch_window(unsigned long window) { watched = window; }

}  // namespace host::x11_errors
