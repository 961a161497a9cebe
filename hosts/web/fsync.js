// SPDX-License-Identifier: GPL-2.0-or-later
// fsync in the page's folder: the program waits for IndexedDB's answer, and
// a refused store fails the call with EIO, as a disk's error fails it. (Some
// Emscriptens hand that error to the program as a success.)
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$Asyncify'],
  fd_sync__sig: 'ii',
  fd_sync__async: true,  // newer Emscriptens name the waiting imports so
  fd_sync: function (fd) {
    var eio = 29, ebadf = 8;  // WASI's numbers
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      return ebadf;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) return wakeUp(0);
      mount.type.syncfs(mount, false, function (err) { wakeUp(err ? eio : 0); });
    });
  },
});
