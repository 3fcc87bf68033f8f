#pragma once
// Replacing a file, for the settings file and the cache images alike: whole or not at all
// through a new file beside it, with a weaker promise where the folder takes no new file.
#include <QByteArray>
#include <QString>

struct TReplaceOptions {
    // Waits for the disk before the rename, so a power cut leaves the old file or the new
    // one. Costs milliseconds: worth it for the settings, not for a cache image.
    bool SyncToDisk = false;
    // Where the folder refuses new files but the file itself is writable, the file is
    // rewritten in place: the new bytes over the old, synced (with SyncToDisk) before the
    // file is cut to their size. That promises less than the rename: a failure puts the old
    // bytes back, but should that fail too, the message ends in "The file may be damaged.",
    // and a power cut between the sync and the cut leaves the new bytes followed by the
    // old ones' tail.
    bool WriteInPlaceWhenNoTemporary = false;
};

// Writes data to a new file beside the file at path and renames it over that file; an
// existing file's permissions are kept. A symbolic link stays a link: the file is the one at
// the end of its chain, made there when missing (a relative link read from its own folder);
// a loop, or an end whose folder does not exist, is refused with the links left as they are.
// An existing file that this process may not write is refused as a refusing folder is, not
// replaced by the rename.
// Every write, the sync and the close are checked before the rename; on any failure the
// new file is removed, the old one stays byte for byte (unless rewritten in place, above),
// and EPlatformError says why: "Cannot create file "<path>". <reason>".
void ReplaceFile(const QString& path, const QByteArray& data, const TReplaceOptions& options);
