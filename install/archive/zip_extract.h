// Unpacking a zip archive beneath a folder, so that no entry can be written outside it, and never more
// than the archive declares or the disk can take.
#pragma once

#include <filesystem>

namespace morvane {

// Extracts every entry of the archive, in central-directory order, beneath `extract_dir`, which is
// created only when an entry needs it (a folder entry whose name cleans to nothing names it); entry
// names are cleaned by clean_archive_entry_name. Files carry the time of extraction; stored permissions
// are not applied.
// Before anything is written, the sizes the archive declares for its files are added up and compared
// with the free space where they go: a shortfall throws UserError naming both figures. Throws
// std::runtime_error "Could not open archive ..." or "Could not extract ..." (see ArchiveDirectory and
// ArchiveContent) for a file that is not a zip archive, a damaged archive or entry, an entry that needs a
// password, and an entry that unpacks to more bytes than it declares (nothing past the declared size is
// written); also for a file entry whose name cleans to nothing. Before anything is written, it throws
// the same errors for what no honest archive holds or no file system takes: a directory with more or
// fewer records than its end record declares, a name holding a control character (NUL included), a
// name or path longer than the system allows, a local header naming another file than its record,
// entries whose bytes overlap, two file entries that would be written to the same file (on Windows
// without regard to case, in every script; elsewhere byte for byte), and an entry that would be written
// through a link the archive stores, or below one of its files. A failed write throws
// std::filesystem::filesystem_error at once, naming the file.
// Entries may be unpacked on two threads: after a failure no further entry is started (the one the
// other thread is unpacking is finished), and the failure reported is that of the first failing entry in
// central-directory order, as in a single pass. Each file is handed to the system for writing to the disk
// as soon as it is complete.
void extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& extract_dir);

} // namespace morvane
