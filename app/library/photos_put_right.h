#pragma once

// Which photos the library shows, or keeps something of, are the file that
// a settling reported put right, through whichever of its names it was
// reported: what was made from its torn bytes under every name is made anew.

#include "photos/library_photo.h"

#include <QList>
#include <QSet>
#include <QString>

namespace vornel::library {

struct PhotoPutRight {
  LibraryPhoto photo;
  // Only the XMP sidecar beside the RAW photo was put right: its marks are
  // read anew, while its pictures were made from bytes that never changed.
  bool sidecarOnly = false;
};

// The photos among `listed`, and among the files at `otherNames` (those the
// library keeps a thumbnail, a score or a look of), that are the file at
// `reported` under one of its names (that one too where it is a photo), or
// whose XMP sidecar it is: the same file by its device and inode where it
// has other hard links, else by its path with symbolic links resolved
// (bridge::fileIdentity), and, where the file system numbers each name of a
// file apart, any file of its size with other names on its device. A sidecar of a RAW photo found nowhere there is
// the sidecar of the RAW photo beside it that pairs with it. Reads the disk:
// never on the GUI thread.
QList<PhotoPutRight> photosPutRight(const QString &reported, const QList<LibraryPhoto> &listed,
                                    const QSet<QString> &otherNames);

}  // namespace vornel::library
