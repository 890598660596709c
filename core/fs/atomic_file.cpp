#include "core/fs/atomic_file.h"

#include <utility>

#include "core/fs/file_operations.h"
#include "core/fs/temporary_file.h"

namespace morvane {

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : target_(std::move(target)), temporary_(std::make_unique<TemporaryFile>(target_))
{
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::string_view bytes)
{
    temporary_->write_all(bytes);
}

void AtomicFileWriter::commit()
{
    temporary_->flush_and_close();
    try {
        rename_replacing(temporary_->path(), target_);
    } catch (const std::filesystem::filesystem_error& error) {
        // The target is the file its owner knows; the temporary name means nothing to them.
        throw std::filesystem::filesystem_error("cannot replace", target_, error.code());
    }
    temporary_->keep();
}

} // namespace morvane
