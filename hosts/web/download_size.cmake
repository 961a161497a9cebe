# SPDX-License-Identifier: GPL-2.0-or-later
# The page's download: says how large tumblox.wasm is, raw and in gzip as the
# server sends it (tumblox.wasm.gz, made beside it), and warns when the gzip
# passes GOAL bytes, so that what makes the program larger is seen when it
# is made. A warning, not a failure: each Emscripten links a little
# differently, and the page works at any size.
#   cmake -DWASM=<tumblox.wasm> -DGOAL=<bytes> -P download_size.cmake
file(SIZE ${WASM} raw)
file(SIZE ${WASM}.gz packed)
message(STATUS "tumblox.wasm: ${raw} bytes, ${packed} in gzip (goal: at most ${GOAL})")
if(packed GREATER GOAL)
  message(WARNING "tumblox.wasm is ${packed} bytes in gzip, more than the goal of ${GOAL}")
endif()
