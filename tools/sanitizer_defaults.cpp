// SPDX-License-Identifier: GPL-2.0-or-later
// What the sanitizer build's programs check, whatever the environment's
// defaults: a fault stops the program with a report on every toolchain, not
// only where a release happens to turn a check on. Options given in
// ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still come after these.
extern "C" {

const char* __asan_default_options() {
    return "detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:detect_leaks=1";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}
