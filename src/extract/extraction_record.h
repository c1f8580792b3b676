// What one extraction remembers about the routine files it writes, so
// that no routine file replaces the source file being read or a routine
// file written earlier in the same extraction, whatever name reaches it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/file_channels.h"

namespace kestrin {

class ExtractionRecord {
 public:
  // What a record holds: the routine files of one extraction (each start
  // forgets the last one's), or of every extraction of the run (kestrin
  // --each), so that no routine file of the run replaces another.
  enum class Scope { kOneExtraction, kWholeRun };
  explicit ExtractionRecord(Scope scope = Scope::kOneExtraction) : scope_(scope) {}

  // Begins an extraction of the file `sourceName` (empty: a source that
  // no routine file's name can reach); forgets the previous extraction's
  // routine files unless the record holds the whole run's.  The sources
  // of a whole run all stay taken.
  void start(std::string_view sourceName);
  // The file the source name reached when it was opened.
  void recordSource(FileIdentity source);
  // The same, with the source's canonical path, which every routine file
  // of this extraction records (see provenance.h).
  void recordSource(FileIdentity source, std::string canonicalPath);
  // A run of several sources reads each file once: a source whose file
  // an earlier source of the run opened already (a name given twice, a
  // link to it, a hard link) is done once.  The name the source in work
  // was given by, before it is opened; the file it reached is noted with
  // that name when recordSource takes it.
  void nameSourceAsGiven(std::string name) { givenName_ = std::move(name); }
  // The name of the earlier source of the run that opened `source`,
  // when one did (only a whole run's record remembers its sources).
  std::optional<std::string> doneEarlierAs(const FileIdentity& source) const;
  // The record the routine files of the source in work keep.
  const Provenance& provenance() const { return provenance_; }

  // True when `fileName` designates the source file or a routine file of
  // this extraction (letter case ignored).
  bool isTaken(std::string_view fileName) const;
  // True when `file` is the source file or a routine file of this
  // extraction, under whatever name (a hard link, say).
  bool isTaken(const FileIdentity& file) const;
  void recordWritten(std::string_view fileName, FileIdentity file);
  // A name taken by a routine file that a dry run would write, where no
  // file stands yet.
  void recordWritten(std::string_view fileName);

  // The first number worth trying after a bare name (letter case
  // ignored): the numbers below it are known to be taken already.
  // Different bare names share their numbered names (Step1000 and
  // Step1001 both give Step1002, Step1003, ...), so what is known is kept
  // by the numbered names' common part: the stem as numberedName cuts it
  // for numbers of one width.  A search for a free name then tries each
  // taken name about once per extraction, not once per bare name.
  // `from`: the first number not yet tried (a search that found `from`
  // - 1 taken asks again, for the numbers of the next width).
  // `encoding`: the source's, which says how the stem is cut (see
  // routine_names.h).
  int firstNumberFor(std::string_view bareName, int from = 2,
                     TextEncoding encoding = TextEncoding::kBytes) const;
  void recordNumberUsed(std::string_view bareName, int number,
                        TextEncoding encoding = TextEncoding::kBytes);

  // A name passed over because its routine file records another source
  // (`theirs`): within the whole run the numbers known to be taken are
  // kept for every source, but such a name is that other source's own,
  // to be refreshed.  notePassedOver says why the last name tried was
  // passed over; keepPassedOver then keeps the numbered name just tried
  // (its bare name, number, encoding) for that source, and
  // forgetPassedOver drops the note (a name without a number).  When
  // the run comes to that source (recordSource), the numbers known to be
  // taken go back to below its own.
  void notePassedOver(const Provenance& theirs) { passedOverFor_ = theirs; }
  void keepPassedOver(std::string_view bareName, int number, TextEncoding encoding);
  void forgetPassedOver() { passedOverFor_.reset(); }

 private:
  Scope scope_;
  std::string source_;  // folded
  Provenance provenance_;
  std::unordered_set<std::string> written_;  // folded file names
  struct IdentityHash {
    std::size_t operator()(const FileIdentity& file) const {
      return std::hash<ino_t>{}(file.inode) ^ (std::hash<dev_t>{}(file.device) << 1);
    }
  };
  // The source and the routine files written.
  std::unordered_set<FileIdentity, IdentityHash> files_;
  // The files the run's sources opened, with the names they were given by.
  std::unordered_map<FileIdentity, std::string, IdentityHash> doneSources_;
  std::string givenName_;
  // The next number worth trying, by the folded common part of the
  // numbered names and the width of their numbers.
  static std::string numberKey(std::string_view bareName, int number, TextEncoding encoding);
  std::unordered_map<std::string, int> nextNumber_;
  // The numbered names passed over for the sources they record, by the
  // record's path: the numbers' common part (numberKey) and the number.
  std::optional<Provenance> passedOverFor_;
  std::unordered_map<std::string, std::vector<std::pair<std::string, int>>> passedOver_;
};

}  // namespace kestrin
