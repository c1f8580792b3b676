// Folder: one directory the program works in, the current one (where the
// sources are) or the directory of -o (where routine files go), reached
// by its descriptor so that a name is never pasted onto its path.  Every
// open of a file of the directory is made here, on the names of the
// directory and their letter-case rule (see file_names.h), and every
// decision about a file is made on its open descriptor (fstat, pread),
// never on its name again.
//
// An open gives back what it opened: the descriptor, the name as it
// stands in the directory, the file's identity and its length.  The
// caller owns the descriptor from then on.  Every failure throws
// BasicError with the error number of its condition and the system's
// reason; the caller claims it for the file's name.
//
// Opening for output never follows a symbolic link and never waits on a
// named pipe or a device: output goes only into regular files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"
#include "files/file_names.h"
#include "files/provenance.h"

namespace kestrin {

// Which file a name reaches: two names reach the same file when they
// give the same device and inode (hard links, or a name spelt in other
// letters).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What stands at a name of the directory, seen without following a
// symbolic link and without opening anything that could block.
struct FileFacts {
  enum class Kind { Regular, SymbolicLink, Other };  // Other: a directory, a pipe, a device, a socket
  Kind kind = Kind::Other;
  // The name as it stands in the directory (its entry's letter case).
  std::string name;
  std::int64_t size = 0;
  // Its hard links: a file with more than one is someone else's too.
  std::int64_t links = 1;
  FileIdentity identity;
  // A regular file that this process may open for writing.
  bool writable = false;
  // The first bytes of a regular file (as many as asked for, fewer when
  // it is shorter); empty when it cannot be read.
  std::string head;
  // Where the file says it came from (see provenance.h), read from a
  // file whose head was read; nullopt when it keeps no record.
  std::optional<Provenance> record;
};

// A file a Folder opened: its descriptor (the caller's to close), its
// name as it stands in the directory (or the path as given), what it is
// and how long, after any cut.
struct OpenedFile {
  int fd = -1;
  std::string name;
  FileIdentity identity;
  std::int64_t size = 0;
};

// What a reading of the directory found: the names of its regular files
// (symbolic links count as what they lead to), in no particular order;
// or, when it could not be read, at once or midway (no permission to read
// it, a failing disk), the errno that said why, and no names.
struct DirectoryReading {
  std::vector<std::string> names;
  int error = 0;
};

class Folder {
 public:
  // Whether a file is the program's own already (open on a channel, or
  // written beside the channels), so that no open for output takes it.
  using InUse = std::function<bool(const FileIdentity&)>;
  // Whether what stands at a name may be replaced (nullopt: nothing does).
  using MayReplace = std::function<bool(const std::optional<FileFacts>&)>;
  // What is done when the directory of -o is missing: it is made with its
  // parents, or (for a run that writes nothing) left missing.
  enum class Missing { kMake, kLeave };

  // The current directory.  Every call goes to `disk`, which must
  // outlive the folder.
  explicit Folder(Disk& disk);
  // The directory at `path` (-o DIR: the user's choice, followed as
  // given, links included), made with its missing parents as `missing`
  // says, and opened.  On failure failure() holds the reason ("Not a
  // directory", "Permission denied"...) and isOpen() is false.  A
  // directory left missing is no failure: nothing stands at any of its
  // names, and nothing can be made there.
  Folder(Disk& disk, std::string path, Missing missing);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool isOpen() const { return fd_ != -1; }
  bool isMissing() const { return missing_; }
  const std::string& failure() const { return failure_; }
  // True for the current directory.
  bool isCurrent() const { return fd_ == AT_FDCWD; }
  Disk& disk() const { return disk_; }
  // Which directory this is (fstat of its descriptor): two folders, or a
  // folder and a source's directory, are the same when their identities
  // are, whatever their paths.  nullopt for a directory left missing or
  // not opened.
  std::optional<FileIdentity> identity() const;

  // A name of the directory as the user reaches it from the current
  // directory: DIR/NAME, or NAME alone in the current directory.
  std::string shown(std::string_view name) const;

  // Names resolve against one reading of the directory from now on, kept
  // current by the files this folder makes (see DirectoryNames): a name
  // then costs no system call.  False when the directory cannot be read
  // (every name is then looked up as it comes).  Error 67 (7) when no
  // descriptor (no memory) is left to read it.  Only the names of
  // `shape` are kept (see DirectoryNames::snapshot).
  bool takeSnapshot(NameShape shape = {});
  bool holdsSnapshot() const { return names_.holdsSnapshot(); }
  void forgetSnapshot() { names_.forget(); }

  // The regular files of the directory, read once.
  DirectoryReading regularFileNames();
  // What stands at `name` (letter case ignored as for every name), with
  // at most `headBytes` of its first bytes and, with them, its record of
  // `kind`; std::nullopt when nothing does.  Follows no link, opens no
  // pipe or device, changes nothing.  Error 64 for a refused name.
  std::optional<FileFacts> examine(std::string_view name, std::size_t headBytes,
                                   Provenance::Kind kind = Provenance::Kind::kSource);
  // The length in bytes of the file at `name`, a link followed;
  // std::nullopt when no file of that name exists.  Creates, opens and
  // changes nothing.  Error 64 for a refused name, 75 for a directory.
  std::optional<std::int32_t> lengthOf(std::string_view name);

  // Opens the file at `name` for reading.  Only a regular file is read:
  // it is opened without waiting, so that a named pipe or a device put in
  // its place is refused instead of waiting for a writer (a directory is
  // error 75, anything else 53).
  OpenedFile openToRead(std::string_view name);
  // openToRead for a file named exactly as given, a path included: no
  // name rule and no letter case applies.
  OpenedFile openPathToRead(std::string_view path);
  // Opens the file at `name` for writing, made when missing, emptied
  // once known to be no file `inUse` (error 55 then) and a regular file
  // (error 75 otherwise, and for a link, a pipe or a device).
  OpenedFile openToWrite(std::string_view name, const InUse& inUse);
  // The fewest first bytes of a file read for the judge of
  // openToReplace: enough for a byte order mark and three characters of
  // UTF-16, so that a caller knows its files in every encoding it writes.
  static constexpr std::size_t kJudgedHead = 8;
  // The guarded open of a file that may be replaced only when
  // `mayReplace` says so of what stands at the name, the one place where
  // a routine file takes the place of what was there.  What stands there
  // is opened first, without following a link, waiting, creating or
  // cutting anything, and judged on that descriptor alone (fstat, and
  // its first head.size() bytes read from it): the file judged is the
  // file written, whatever changes at the name meanwhile.  A new file is
  // created exclusively.  std::nullopt, with nothing made or changed,
  // when `mayReplace` says no, when the file is `inUse`, when it cannot
  // be opened for writing for any reason of its own (it may only be read
  // or appended to, it is immutable, a link, a directory...), when it is
  // no regular file or will not be cut back, and when a file appears at
  // the name between the reading of the directory and the create: the
  // caller takes another name.  The caller's first line must begin with
  // `head`: a file that begins with it is cut back to those bytes rather
  // than emptied, so that the file system need not write it out at once
  // when it is closed (ext4 does so for a file emptied and written again)
  // and a run cut short leaves a short file, never one half old and half
  // new.  Errors as for openToWrite where the name refuses every file
  // (the directory may not be written, no descriptor or room is left).
  // The file judged has its first bytes read (FileFacts::head: as many
  // as `head` has, and at least kJudgedHead) and its record
  // (FileFacts::record); the file taken is given `record` (when it names
  // a path and the file system keeps records), unless it holds it
  // already.
  std::optional<OpenedFile> openToReplace(std::string_view name, std::string_view head,
                                          const Provenance& record, const InUse& inUse,
                                          const MayReplace& mayReplace);
  // The caller has taken `file`, opened by openToWrite or openToReplace,
  // into its keeping: the snapshot holds its name from now on.  Called
  // once the caller can name the file should memory run out here
  // (std::bad_alloc).
  void noteWritten(const OpenedFile& file);

  // Holds the directory for this process alone (flock, LOCK_EX), waiting
  // while another process holds it, until letGo(): the current directory
  // by a descriptor of its own, opened the first time.  When a signal
  // interrupts the wait, `interrupted` is called (it may end the program)
  // and the wait goes on.  False, and nothing held, where the directory
  // cannot be held (missing, a file system without locks, no descriptor
  // left): the caller goes on unheld.  A directory held already through
  // a descriptor the process was given (flock DIR kestrin -o DIR ...)
  // counts as held, and letGo leaves that hold to its owner.  `waiting`,
  // when given, is called once before a wait for another process's hold.
  bool hold(const std::function<void()>& interrupted, const std::function<void()>& waiting = {});
  void letGo();
  // Gives back the descriptor of the current directory's hold, letting go
  // of it, when descriptors have run out: true when there was one, so
  // that the open that ran short may be made again.  The directory is
  // not held again by this folder.
  bool giveBackHold();

 private:
  // Whether another descriptor of this process, open on the same
  // directory, holds it: the hold of whoever started the run.
  bool heldThroughGivenDescriptor();
  // Opens `path` as given, relative to the directory, for reading.
  OpenedFile startReading(const std::string& path);
  // openToReplace's judgement of the file open on `fd` at `path`.
  std::optional<OpenedFile> judgeForReplacing(int fd, const std::string& path, std::string_view head,
                                              const Provenance& record, const InUse& inUse,
                                              const MayReplace& mayReplace);

  Disk& disk_;
  // The directory's descriptor: AT_FDCWD for the current one, -1 when
  // it could not be opened or was left missing.
  int fd_ = AT_FDCWD;
  // Its path as the user gave it ("" for the current directory).
  std::string path_;
  bool missing_ = false;
  std::string failure_;
  DirectoryNames names_;
  // The descriptor the hold is on (the directory's own, or one of the
  // hold's for the current directory: ownHoldFd_), whether it is held,
  // and whether the hold was given back for want of descriptors.
  int holdFd_ = -1;
  bool ownHoldFd_ = false;
  bool held_ = false;
  bool holdGivenBack_ = false;
  // Held through a descriptor the process was given (see hold), which
  // letGo leaves held.
  bool heldForUs_ = false;
};

}  // namespace kestrin
