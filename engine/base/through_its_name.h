#pragma once

// Where a file system numbers each name of a file apart (numbers_last,
// cut_short_judgement.h), what a rewrite cut short left of a photo (an
// earlier run's journal entry, a backup this run keeps) cannot be matched to
// the file a writer opened by its numbers: the writer may have opened it by
// another name. It is settled into the photo through the name it gives
// instead, and the writer's file is refused along with that photo only
// where its bytes show it is the same file.

#include <functional>
#include <string>

namespace vornel::files {

// What settling made of a photo: `settled`, or, where it is not, the
// refusal a writer of it gets (0: none).
struct SettleOutcome {
  bool settled = false;
  int answer = 0;
};

// Settles with `settle` the photo named `photo`, on the file system of the
// file open as `file` (which the caller locked), which may be another name
// of it: `file` itself where `photo` names it; else the photo opened by that
// name, under that name's own lock, which must be free (a writer that holds
// it settles it itself): EBUSY while it is not. Where the photo is not
// settled, its refusal is the file's only where both hold the same bytes;
// nothing where it cannot be opened.
SettleOutcome settle_through_its_name(const std::string &photo, int file,
                                      const std::function<SettleOutcome(int photo_file)> &settle);

// Whether the files open as `one` and `other` hold the same bytes: where
// the numbers cannot tell two names of a file together, another name of a
// torn photo holds its torn bytes.
bool same_bytes(int one, int other);

}  // namespace vornel::files
