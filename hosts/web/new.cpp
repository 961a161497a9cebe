// SPDX-License-Identifier: GPL-2.0-or-later
// The page's operator new: malloc, and the end of the program when memory
// runs out, as the library's own does here (its builds for the browser have
// no exceptions). The program sets no new_handler, and the library's
// operator new asks for one through a pointer: a call that the whole-program
// instrumentation for the waits must take for one that may wait, and so it
// instruments every function that allocates, and every one that calls such a
// function, whether it can reach a wait or not. This one calls nothing it
// cannot see, so that only the functions that can wait are instrumented.
// The other forms (arrays, nothrow) are the library's, which come here.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::abort();
}
