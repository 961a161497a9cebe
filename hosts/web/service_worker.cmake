# SPDX-License-Identifier: GPL-2.0-or-later
# Writes sw.js from sw.js.in: the files it keeps (FILES, comma-separated, in
# DIR) and a cache name made of their digest.
#   cmake -DDIR=<build dir> -DFILES=a,b,c -DIN=<sw.js.in> -P service_worker.cmake
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(TUMBLOX_PAGE_FILES "")
foreach(f IN LISTS files)
  file(SHA256 ${DIR}/${f} digest)
  string(APPEND digests "${f} ${digest}\n")
  string(APPEND TUMBLOX_PAGE_FILES "  '${f}',\n")
endforeach()
string(SHA256 whole "${digests}")
string(SUBSTRING "${whole}" 0 16 TUMBLOX_PAGE_VERSION)
configure_file(${IN} ${DIR}/sw.js @ONLY)
