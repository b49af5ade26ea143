/*
 * Checks that RegistryStore loses no write when several threads, several store objects or several
 * forked processes change one file at once, and that a store picks up changes made from outside.
 * Each test works on a file in its own ScratchFolder through the fixture's path_. write_values
 * stores distinct dwords whose number encodes writer and index, and expect_all_values reopens the
 * file to confirm each one. Children are made with fork and reaped with waitpid. Outside edits are
 * polled against a ten-second deadline, since their report comes a moment later.
 */
#include "platform/files/registry_store.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::RegistryStore;
using platform::RegistryValue;

// Every test writes under this key; write_values also splits its values between the Odd and Even
// subkeys of it.
const std::u16string ostrel = u"HKEY_CURRENT_USER\\Software\\Ostrel";

// Widens byte by byte, one UTF-16 unit per char, which suits the ASCII names and digits built
// here.
std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Edits the file as an editor does: a new file renamed over it.
void edit_from_outside(const std::string& path, std::uint32_t log)
{
    char digits[16];
    // Eight lowercase hex digits, the form the store itself writes for a dword: 7 becomes
    // 00000007.
    std::snprintf(digits, sizeof digits, "%08x", log);
    std::ofstream(path + ".edit") << "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:"
                                  << digits << "\n";
    // The rename swaps in a new file rather than rewriting the one the store last read.
    std::filesystem::rename(path + ".edit", path);
}

// Reads "Log" until it is `wanted`, for ten seconds at most: the report of an outside change
// arrives a moment after the change.
bool log_becomes(RegistryStore& store, std::uint32_t wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A missing value gives an empty optional, which compares unequal to any dword, so the loop
    // keeps polling.
    while (store.read_value(ostrel, u"Log") != RegistryValue::of_dword(wanted)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// For example, writer 1 and index 38 give w1_38, so no two writers ever share a name.
std::u16string value_name(int writer, int i)
{
    return widen("w" + std::to_string(writer) + "_" + std::to_string(i));
}

// Writes `count` distinct values, each under its own name, into `store`.
void write_values(RegistryStore& store, int writer, int count)
{
    // Both writers touch both subkeys, so they contend on each key. The stored number, such as
    // 1038 for writer 1 and index 38, shows which writer wrote it.
    for (int i = 0; i < count; ++i)
        store.write_value(ostrel + (i % 2 ? u"\\Odd" : u"\\Even"), value_name(writer, i),
                          RegistryValue::of_dword(static_cast<std::uint32_t>(writer * 1000 + i)));
}

class RegistryStoreMtTest : public ::testing::Test {
protected:
    void expect_all_values(int writers, int count)
    {
        // A fresh store on the same file checks what reached the file, not what a writer's store
        // holds in memory.
        RegistryStore check(path_);
        for (int w = 0; w < writers; ++w)
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(
                    check.read_value(ostrel + (i % 2 ? u"\\Odd" : u"\\Even"), value_name(w, i)),
                    RegistryValue::of_dword(static_cast<std::uint32_t>(w * 1000 + i)))
                    << "writer " << w << " value " << i;
    }

    // Runs `body` in a child process; returns its id.
    template <class Body>
    static pid_t fork_child(Body body)
    {
        // In the child, _exit ends the process without returning into the test runner or running
        // its exit handlers. A body may call _exit itself to report another status. If fork fails,
        // the parent gets -1, which the tests catch with ASSERT_GT.
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        return pid;
    }

    static int wait_for(pid_t pid)
    {
        int status = 0;
        // The raw status is 0 only when the child exited normally with code 0.
        waitpid(pid, &status, 0);
        return status;
    }

    test_support::ScratchFolder folder_;
    const std::string path_ = folder_.file("registry").string();
};

TEST_F(RegistryStoreMtTest, TwoThreadsOnOneStoreLoseNothing)
{
    RegistryStore store(path_);
    std::thread a([&] { write_values(store, 0, 40); });
    std::thread b([&] { write_values(store, 1, 40); });
    // The reader only runs reads while the writers save; what it reads is not checked.
    std::thread reader([&] {
        for (int i = 0; i < 200; ++i)
            store.read_value(ostrel + u"\\Odd", value_name(0, 1));
    });
    a.join();
    b.join();
    reader.join();
    expect_all_values(2, 40);
}

TEST_F(RegistryStoreMtTest, TwoStoresOnOneFileLoseNothing)
{
    RegistryStore first(path_);
    RegistryStore second(path_);
    std::thread a([&] { write_values(first, 0, 40); });
    std::thread b([&] { write_values(second, 1, 40); });
    a.join();
    b.join();
    expect_all_values(2, 40);
    // A value written only through second must be visible through first, so a store must see
    // another store's saves.
    EXPECT_EQ(first.read_value(ostrel + u"\\Even", value_name(1, 38)),
              RegistryValue::of_dword(1038));
}

TEST_F(RegistryStoreMtTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const std::string path = path_;
    const pid_t a = fork_child([&] {
        RegistryStore store(path);
        write_values(store, 0, 40);
    });
    const pid_t b = fork_child([&] {
        RegistryStore store(path);
        write_values(store, 1, 40);
    });
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(wait_for(a), 0);
    EXPECT_EQ(wait_for(b), 0);
    expect_all_values(2, 40);
}

TEST_F(RegistryStoreMtTest, AChangeInAnotherProcessIsSeenAtOnce)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(0)));
    EXPECT_EQ(store.read_value(ostrel, u"Log"), RegistryValue::of_dword(0));
    // Same size, written right after: only the file's identity tells the versions apart.
    for (std::uint32_t value = 1; value <= 4; ++value) {
        const std::string path = path_;
        // Each child opens its own store, writes, and exits before the parent reads, so the parent
        // reads once with no polling.
        const pid_t child = fork_child([&] {
            RegistryStore(path).write_value(ostrel, u"Log", RegistryValue::of_dword(value));
        });
        EXPECT_EQ(wait_for(child), 0);
        EXPECT_EQ(store.read_value(ostrel, u"Log"), RegistryValue::of_dword(value));
    }
}

TEST_F(RegistryStoreMtTest, ReadersOnEveryThreadSeeAnOutsideEdit)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(0)));
    std::atomic<int> saw_it{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] { saw_it += log_becomes(store, 7) ? 1 : 0; });
    edit_from_outside(path_, 7);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(saw_it.load(), 3);
}

TEST_F(RegistryStoreMtTest, AForkedChildKeepsUsingTheStoreItInherited)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(1)));
    const std::string path = path_;
    const pid_t child = fork_child([&] {
        // The && chain stops at the first failure. The comma operator makes the edit first and
        // then yields log_becomes' result.
        const bool ok = store.read_value(ostrel, u"Log") == RegistryValue::of_dword(1) &&
                        (edit_from_outside(path, 2), log_becomes(store, 2)) &&
                        store.write_value(ostrel, u"Log", RegistryValue::of_dword(3));
        _exit(ok ? 0 : 1);
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(wait_for(child), 0);
    EXPECT_EQ(store.read_value(ostrel, u"Log"), RegistryValue::of_dword(3));
}

TEST_F(RegistryStoreMtTest, AProcessKilledWhileSavingLeavesAWholeFile)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"marker", RegistryValue::of_string(u"kept")));
    const std::string path = path_;
    // Each save carries 20000-unit strings under eight rotating names, so saves are large and the
    // kill can land inside one.
    const pid_t child = fork_child([&] {
        RegistryStore writer(path);
        const std::u16string big(20000, u'z');
        for (std::uint32_t i = 0;; ++i) {
            writer.write_value(ostrel + u"\\Big", u"text" + widen(std::to_string(i % 8)),
                               RegistryValue::of_string(big));
            writer.write_value(ostrel, u"count", RegistryValue::of_dword(i));
        }
    });
    ASSERT_GT(child, 0);
    // Kill it once it has saved a few times, at whatever point of a save it is.
    RegistryStore watcher(path_);
    // Up to 2000 polls of a millisecond each wait for count to reach 5. If it never does, the
    // child is killed anyway and the later count check fails.
    for (int tries = 0; tries < 2000; ++tries) {
        const auto count = watcher.read_value(ostrel, u"count");
        if (count && count->dword >= 5)
            break;
        usleep(1000);
    }
    // SIGKILL cannot be caught, so the child gets no chance to finish or clean up a save.
    kill(child, SIGKILL);
    const int status = wait_for(child);
    EXPECT_TRUE(WIFSIGNALED(status));

    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    // The store ends every line it writes with a newline, so a last byte of '\n' shows the file
    // was not cut off mid-line.
    EXPECT_EQ(text.str().back(), '\n');
    RegistryStore after(path_);
    // The marker was saved before the child started, so it must survive every rewrite the child
    // made.
    EXPECT_EQ(after.read_value(ostrel, u"marker"), RegistryValue::of_string(u"kept"));
    const auto count = after.read_value(ostrel, u"count");
    ASSERT_TRUE(count.has_value());
    EXPECT_GE(count->dword, 5u);
    // The lock held by the killed process is gone with it.
    EXPECT_TRUE(after.write_value(ostrel, u"after", RegistryValue::of_dword(1)));
}

} // namespace

namespace {

TEST_F(RegistryStoreMtTest, QuickSameSizedSavesAreNeverMistakenForAnOlderFile)
{
    RegistryStore writer(path_);
    RegistryStore reader(path_);
    ASSERT_TRUE(writer.write_value(ostrel, u"Log", RegistryValue::of_dword(0)));
    for (std::uint32_t i = 1; i <= 40; ++i) {
        ASSERT_EQ(reader.read_value(ostrel, u"Log"), RegistryValue::of_dword(i - 1));
        // Two saves in a row free and may reuse the inode of the file the reader last saw.
        ASSERT_TRUE(writer.write_value(ostrel, u"Log", RegistryValue::of_dword(0xFFFF)));
        ASSERT_TRUE(writer.write_value(ostrel, u"Log", RegistryValue::of_dword(i)));
    }
}

} // namespace
