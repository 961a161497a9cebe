// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own files: every way it reads, writes and replaces them.
// A name in the game's folder can stand for anything a user put there: a
// named pipe, a device, a directory or a file of gigabytes. Readers get a
// regular file or nothing, never block in open, and never read more than a
// valid file of theirs can hold; a whole file is replaced only by a complete
// new one. (The printer ports, which follow links to devices, are ports.h.)
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// A regular file open for reading; anything else (missing, unreadable, a
// pipe, a device, a socket, a directory) does not open.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool is_open() const { return file_ != nullptr; }
    std::FILE* stream() const { return file_; }
    // The file's size when it was opened.
    std::size_t size() const { return size_; }

private:
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;
};

// The whole content of a regular file of at most limit bytes; nothing when it
// does not open (as above) or is larger than that.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit);

// Writes a file the program keeps for itself under a fixed name: whatever
// stands under that name (a file, a link to somewhere else) is removed, and
// the file is created afresh, never through a link nor into one that
// appeared meanwhile. False when it could not be written whole.
bool write_own_file(const std::string& path, std::string_view text);

// A file written beside its target under a temporary name (".name.XXXXXX",
// made with mkstemp) and renamed over it only when complete and on the disk,
// the folder synced after the rename so that a power loss cannot undo it,
// so a failed write never leaves half a file behind nor destroys the
// previous good copy. The replacement keeps the permissions of the file it
// replaces; a new file gets the usual ones. Temporary files of the same
// target that a killed write left behind are removed when the next one
// starts: only those no live writer holds, since a writer keeps its
// temporary file locked (flock) until it is renamed or removed, and the
// lock dies with a killed one. Another copy of the program in the same
// folder may be writing the same file at that moment. Every writer that
// replaces a whole file goes through this.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();  // discards the temporary file unless committed

    // Null when the temporary file could not be made.
    std::FILE* stream() const { return file_; }
    // Puts what was written on the disk, the target still untouched; false
    // when not all of it could be written.
    bool sync();
    // Syncs, closes and renames; false on any failure, the target untouched.
    bool commit();
    // Closes and renames without waiting for the disk: for a write made in
    // the middle of one of the program's waits (a browser tab going away),
    // where nothing may wait, and which the host stores on its own. A
    // failure still leaves the target untouched.
    bool commit_unsynced();

private:
    void discard();
    std::string target_, temp_;
    std::FILE* file_ = nullptr;  // holds the temporary file's lock from its making to its rename
};

// The file a name the user typed stands for: a link is followed to the file
// it names (at most 40 links, as the system allows), so that writing there
// replaces that file and keeps the link. Nothing for a loop of links or a
// link that cannot be read.
std::optional<std::string> followed(const std::string& typed);
// What stands under a name itself, a link not followed: anything but a
// regular file (a link, a folder, a device, one that cannot be looked at)
// is other.
enum class FileKind { missing, regular, other };
FileKind kind_of(const std::string& path);
// Nothing stands under the name, or a regular file, not through a link: what
// a typed name may be written to once followed.
bool regular_or_missing(const std::string& path);
// Two names of one existing file, links followed (a text and the editor's
// working file, say).
bool same_file(const std::string& a, const std::string& b);
// A file its owner keeps from writing, or this user may not write, though
// the folder would let a new file take its name (the superuser too is held
// to the file's mode). False for a name under which nothing stands.
bool read_only(const std::string& path);

// A second name of the file from, under a fresh temporary name beside to
// (".name.XXXXXX", the pattern whose leftovers every write of to removes);
// nothing where links cannot be made. The file stays locked as a live
// writer's until rename_over puts the name in place.
std::optional<std::string> link_beside(const std::string& from, const std::string& to);
// Renames temp over to and syncs the folder; on failure temp is removed.
// When the two were already names of one file, the rename does nothing and
// the temporary name is removed too. A claim on temp goes with the file to
// its new name.
bool rename_over(const std::string& temp, const std::string& to);

// Makes to a complete copy of the regular file from through a ReplacingFile,
// never a second name of it. False, with to as it was, when it cannot.
bool copy_file(const std::string& from, const std::string& to);

// Makes to a complete copy of the regular file from, in one step (a second
// name for it, or a copy through a ReplacingFile where links do not work).
// False, with to as it was, when that cannot be done (from is missing, say);
// the leftovers of an earlier copy that was killed go in any case.
bool keep_copy(const std::string& from, const std::string& to);

// One read-and-replace of a file that several copies of the program may
// rewrite at once (the Experts list): while it lives, no other holds the
// folder of path, so each reads what the one before it wrote. Where the
// system has no locks the copies simply do not wait for each other.
class FolderTurn {
public:
    explicit FolderTurn(const std::string& path);
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;
    ~FolderTurn();

private:
    int fd_ = -1;
};

// A file that one copy of the program works in for a while (the editor's
// working file) is claimed by it: an advisory lock (flock) that the system
// drops when the process ends, so a killed copy never keeps it.
enum class Claim { taken, elsewhere, missing };
// Claims the regular file path (never through a link) for this copy, or a
// new empty one when create is set and nothing stands there. A file this
// copy holds already is taken again. elsewhere: another copy holds it.
Claim claim_file(const std::string& path, bool create = false);
// Gives the claim up; the file stays.
void release_file(const std::string& path);
// Removes path unless another copy holds it; a claim of ours goes with it.
void erase_unclaimed(const std::string& path);
// Every claim given up, as when the process ends (for a machine switched on afresh).
void release_claims();

// The whole screen as it shows, as a PNG picture at path (through a
// temporary file). False on failure.
bool save_screen_png(const std::string& path);

}  // namespace pc
