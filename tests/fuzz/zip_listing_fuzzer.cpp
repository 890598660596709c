// The zip reader on hostile bytes: the central directory walked twice (the second walk after a rewind
// must list the same records), every entry's name cleaned, and every file entry's content read.
// Invariants: names are UTF-8, records are numbered in order and no more of them are listed than the
// archive declares, and no entry hands out more bytes than it declares, nor fewer without failing.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "fuzz_support.h"
#include "install/archive/entry_name.h"
#include "install/archive/zip_archive.h"

using namespace morvane;

namespace {

// Unpacked bytes read per input at most, so that an archive of many records naming one large entry
// costs the run no more than a few seconds.
constexpr std::uint64_t READ_BUDGET = 64 * 1024 * 1024;

struct Listed {
    std::string name;
    std::uint64_t size;
    std::uint64_t local_header_offset;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = fuzz::scratch_folder() / "archive.zip";
    fuzz::write_file(archive, fuzz::as_text(data, size));
    try {
        ArchiveDirectory directory(archive);
        ArchiveContent content(archive);
        std::vector<Listed> listed;
        std::uint64_t budget = READ_BUDGET;
        while (const auto entry = directory.next()) {
            if (entry->index != listed.size()) {
                fuzz::fail("records are numbered in directory order from 0");
            }
            if (listed.size() >= directory.entry_count()) {
                fuzz::fail("no more records are listed than the end record declares");
            }
            if (!is_valid_utf8(entry->name)) {
                fuzz::fail("entry names are UTF-8", entry->name);
            }
            listed.push_back({entry->name, entry->size, entry->local_header_offset});
            try {
                clean_archive_entry_name(entry->name);
            } catch (const RefusedEntryName&) {
                // The extraction refuses such a name; the record is read all the same.
            }
            if (entry->names_folder() || entry->size > budget) {
                continue;
            }
            std::uint64_t received = 0;
            try {
                content.read(*entry, [&](std::string_view piece) {
                    received += piece.size();
                    if (received > entry->size) {
                        fuzz::fail("an entry never hands out more bytes than it declares", entry->name);
                    }
                });
            } catch (const std::runtime_error&) {
                continue;
            }
            if (received != entry->size) {
                fuzz::fail("an entry that hands out fewer bytes than it declares fails", entry->name);
            }
            budget -= received;
        }
        directory.rewind();
        for (const auto& first : listed) {
            const auto again = directory.next();
            if (!again || again->name != first.name || again->size != first.size ||
                again->local_header_offset != first.local_header_offset) {
                fuzz::fail("a rewound directory lists the same records", first.name);
            }
        }
        if (directory.next()) {
            fuzz::fail("a rewound directory lists no more records than before");
        }
    } catch (const std::runtime_error&) {
        // A damaged archive is refused with a sentence: that is the expected outcome for most inputs.
    }
    return 0;
}
