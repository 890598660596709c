/*
 * Tests build_event_line and append_event_log: how fields and details are joined into one line,
 * how lines are appended, and how failures are reported. A failed write must carry its real cause
 * as a std::filesystem::filesystem_error. A pipe or a link to a device at the log path must be
 * refused with UserError, without blocking. The EventLog fixture makes local time UTC once per
 * suite, so every expected timestamp can be written out in full. FileSizeLimit caps file size for
 * one scope, so that a write fails partway through.
 */
#include "core/records/event_log.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <future>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "tests/core/records/utc_local_time.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::TempDir;

// Local time is UTC here so lines can be compared whole.
class EventLog : public ::testing::Test {
protected:
    // This is a static member, so each suite derived from EventLog inherits it and gets UTC before
    // its first test.
    static void SetUpTestSuite() { testing::use_utc_as_local_time(); }
};

// Lines end as text files end on the platform.
#ifdef _WIN32
#define LINE_END "\r\n"
#else
// The value must stay a plain string literal, because the tests splice it into other literals by
// adjacent-literal concatenation.
#define LINE_END "\n"
#endif

// One parameterised case: name becomes the gtest case suffix, and expected is the whole line the
// other fields must produce.
struct LineCase {
    const char* name;
    const char* game_key;
    // The cases use null, an empty object, an object of values and a bare string here.
    Json details;
    const char* expected;
};

class EventLine : public EventLog, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EventLine, JoinsTheFields)
{
    const auto& c = GetParam();
    // 86400.75 seconds is one day plus 0.75 s after the epoch, so every expected line starts with
    // [1970-01-02 00:00:00] and the fraction does not appear.
    EXPECT_EQ(build_event_line("install", c.game_key, c.details, 86400.75), c.expected);
}

// In these cases an empty game key and null or empty details leave only time and action, null and
// empty-string values are dropped while 0 is kept, and a bare string is appended as it is. In
// "Failed:\n\nno room\r\nleft\r" each \n, each \r\n and the lone \r become one space, giving
// "Failed:  no room left ".
INSTANTIATE_TEST_SUITE_P(
    Cases, EventLine,
    ::testing::Values(
        LineCase{"ActionOnly", "", nullptr, "[1970-01-02 00:00:00] | install"},
        LineCase{"EmptyDetailsMap", "", Json::object(), "[1970-01-02 00:00:00] | install"},
        LineCase{"SortedDetails", "RE4",
                 Json{{"result", "success"}, {"asset", "Morvane.zip + VR.zip"}, {"release", "nightly-42"}},
                 "[1970-01-02 00:00:00] | install | RE4 | asset=Morvane.zip + VR.zip | release=nightly-42 | "
                 "result=success"},
        LineCase{"NullAndEmptySkippedZeroKept", "RE2", Json{{"b", nullptr}, {"c", ""}, {"a", 0}},
                 "[1970-01-02 00:00:00] | install | RE2 | a=0"},
        LineCase{"NonAsciiUnescaped", "RE9",
                 Json{{"release", "Gr\xC3\xBC\xC3\x9F"
                                  "e"}},
                 "[1970-01-02 00:00:00] | install | RE9 | release=Gr\xC3\xBC\xC3\x9F"
                 "e"},
        LineCase{"TextDetails", "RE7", Json("plain words"), "[1970-01-02 00:00:00] | install | RE7 | plain words"},
        LineCase{"LineBreaksBecomeSpaces", "RE2", Json{{"reason", "Failed:\n\nno room\r\nleft\r"}, {"x", "a\rb"}},
                 "[1970-01-02 00:00:00] | install | RE2 | reason=Failed:  no room left  | x=a b"},
        LineCase{"LineBreakInATextDetail", "RE3", Json("two\nlines"),
                 "[1970-01-02 00:00:00] | install | RE3 | two lines"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two appends must give two lines in call order, each ending in LINE_END; after the file is
// deleted, the next append must recreate it holding only its own line.
TEST_F(EventLog, AppendsOneLinePerEventAndStartsAFreshFileWhenDeleted)
{
    TempDir dir;
    const auto file = dir / "events.log";
    append_event_log("check", "RE2", Json{{"result", "update_available"}}, 0.0, file);
    // An empty game key and null details add nothing after the action.
    append_event_log("restore", {}, nullptr, 60.0, file);
    EXPECT_EQ(testing::read_file(file), "[1970-01-01 00:00:00] | check | RE2 | result=update_available" LINE_END
                                        "[1970-01-01 00:01:00] | restore" LINE_END);

    std::filesystem::remove(file);
    append_event_log("check", {}, nullptr, 0.0, file);
    EXPECT_EQ(testing::read_file(file), "[1970-01-01 00:00:00] | check" LINE_END);
}

TEST_F(EventLog, UsesTheCurrentTimeByDefault)
{
    TempDir dir;
    // std::nullopt asks for the current time, whose value is unknown, so only the shape of the
    // line is checked.
    append_event_log("check", {}, nullptr, std::nullopt, dir / "events.log");
    // regex_match must match the whole content, so the file holds exactly one line, with its line
    // end.
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \| check)" LINE_END);
    EXPECT_TRUE(std::regex_match(testing::read_file(dir / "events.log"), line));
}

// A directory standing at the log path must surface as filesystem_error rather than fail silently.
TEST_F(EventLog, RaisesWhenTheFileCannotBeWritten)
{
    TempDir dir;
    dir.make_dir("events.log");
    EXPECT_THROW(append_event_log("check", {}, nullptr, std::nullopt, dir / "events.log"),
                 std::filesystem::filesystem_error);
}

// Prepares a log path that cannot be written for one reason and returns it.
struct WriteFailureCase {
    const char* name;
    // Builds the failing situation inside the temporary folder and returns the path the append
    // targets.
    std::function<std::filesystem::path(const TempDir&)> prepare;
    // The error condition that error.code() must equal.
    std::errc reason;
};

class EventLogWriteFailure : public EventLog, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(EventLogWriteFailure, NamesItsRealCause)
{
    const auto& c = GetParam();
    // Permission bits do not stop root, so the read-only-folder case would not fail there.
    if (c.reason == std::errc::permission_denied && ::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    TempDir dir;
    const auto file = c.prepare(dir);
    try {
        append_event_log("check", "RE2", nullptr, 0.0, file);
        FAIL() << "the append succeeded";
    } catch (const std::filesystem::filesystem_error& error) {
        // The thrown code is compared with the generic-category code for the expected errc.
        EXPECT_EQ(error.code(), std::make_error_code(c.reason)) << error.what();
    }
}

// Limits the size of files this process may write to their present size; a write past it fails with
// EFBIG, as a full disk fails with ENOSPC, in the middle of the append.
class FileSizeLimit {
public:
    // The old limit and the old SIGXFSZ handler are saved first, so the destructor can put both
    // back. SIGXFSZ is ignored because exceeding RLIMIT_FSIZE otherwise raises a signal that ends
    // the process. With it ignored, the write returns EFBIG instead.
    explicit FileSizeLimit(rlim_t size)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the
        // soft one again.
        limited.rlim_cur = size;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

// The three causes: a directory at the path gives EISDIR, a missing parent folder gives ENOENT,
// and a folder without owner write permission gives EACCES when the file is created inside it.
INSTANTIATE_TEST_SUITE_P(
    Causes, EventLogWriteFailure,
    ::testing::Values(WriteFailureCase{"FolderInTheWay", [](const TempDir& dir) { return dir.make_dir("events.log"); },
                                       std::errc::is_a_directory},
                      WriteFailureCase{"MissingFolder", [](const TempDir& dir) { return dir / "gone" / "events.log"; },
                                       std::errc::no_such_file_or_directory},
                      WriteFailureCase{"ReadOnlyFolder",
                                       [](const TempDir& dir) {
                                           const auto folder = dir.make_dir("locked");
                                           // Dropping owner_write stops new entries being created,
                                           // and keeping owner_exec lets the path still be
                                           // traversed, so the error is permission and not lookup.
                                           std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                                                    std::filesystem::perms::owner_exec);
                                           return folder / "events.log";
                                       },
                                       std::errc::permission_denied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventLog, AWriteThatFailsMidwayNamesItsRealCause)
{
    TempDir dir;
    // The existing file holds 13 bytes. The limit is set to exactly that size, so the first byte
    // appended exceeds it.
    const auto file = dir.write_file("events.log", "earlier line\n");
    try {
        // The limit lives inside the try, so stack unwinding restores it before the catch handler
        // runs.
        FileSizeLimit limit(std::filesystem::file_size(file));
        append_event_log("check", "RE2", nullptr, 0.0, file);
        FAIL() << "the append succeeded";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::file_too_large)) << error.what();
    }
}

// Something other than a regular file named like the log; returns its path.
struct NotRegularCase {
    const char* name;
    std::function<std::filesystem::path(const TempDir&)> prepare;
};

class EventLogNotRegular : public EventLog, public ::testing::WithParamInterface<NotRegularCase> {};

// The refusal must come back as UserError naming the path, and the append must not block in open.
TEST_P(EventLogNotRegular, IsRefusedWithoutWaitingOnIt)
{
    TempDir dir;
    const auto file = GetParam().prepare(dir);

    // A blocked append would wait for a reader for ever; after a generous wait a reader releases it so
    // the failure is reported instead of hanging the test run.
    auto append = std::async(std::launch::async, [&] { append_event_log("check", "RE2", nullptr, 0.0, file); });
    // If the append is still running after the wait, it is treated as blocked on the pipe.
    if (append.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Opening the read end with O_NONBLOCK returns at once and releases a writer that is
        // waiting in open.
        const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
        // The append must finish before the reader is closed and the test fails.
        append.wait();
        ::close(reader);
        FAIL() << "the append waited on " << file;
    }
    try {
        // get rethrows whatever the append threw on its own thread.
        append.get();
        FAIL() << "the append succeeded";
    } catch (const UserError& error) {
        EXPECT_EQ(std::string(error.what()), file.string() + " is not a regular file, so nothing was written to it.");
    }
}

// Creates a named pipe with owner read and write at events.log. It throws on failure because it
// also serves as a prepare callback, which has no other way to report an error.
std::filesystem::path make_fifo(const TempDir& dir)
{
    const auto file = dir / "events.log";
    if (::mkfifo(file.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
    return file;
}

// A pipe with no reader, where opening it for writing would block, and a symlink whose target is a
// character device.
INSTANTIATE_TEST_SUITE_P(Kinds, EventLogNotRegular,
                         ::testing::Values(NotRegularCase{"PipeWithoutReader", make_fifo},
                                           NotRegularCase{"LinkToADevice",
                                                          [](const TempDir& dir) {
                                                              std::filesystem::create_symlink("/dev/null",
                                                                                              dir / "events.log");
                                                              return dir / "events.log";
                                                          }}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a reader present, opening the pipe would not block, so the refusal is shown to depend on
// the file's kind and not on blocking.
TEST_F(EventLog, APipeWithAReaderGetsNothing)
{
    TempDir dir;
    const auto file = make_fifo(dir);
    const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    EXPECT_THROW(append_event_log("check", "RE2", nullptr, 0.0, file), UserError);
    char byte = 0;
    // A non-blocking read from an empty pipe returns 0 or -1, so a result of at most 0 means no
    // byte was written.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

} // namespace
} // namespace morvane
