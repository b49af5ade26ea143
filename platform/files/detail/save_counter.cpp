/*
 * Keeps a 64-bit count in a file mapped shared, so every process that attaches to the same file
 * counts in the same memory. attach opens and maps the file once and records its device and inode.
 * still_at tells whether the path still names that file. value and add_one go through atomic_ref,
 * and both give 0 while nothing is attached.
 */
#include "platform/files/detail/save_counter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace platform {

SaveCounter::~SaveCounter()
{
    detach();
}

void SaveCounter::detach()
{
    if (count_ != nullptr)
        ::munmap(count_, sizeof *count_);
    count_ = nullptr;
}

bool SaveCounter::still_at(const std::string& path) const
{
    struct stat st {};
    return count_ != nullptr && ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ &&
           st.st_ino == inode_;
}

bool SaveCounter::attach(const std::string& path)
{
    if (count_ != nullptr)
        return true;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Growing a file only adds zeros: a process that grows it while another already counts in
    // it changes nothing.
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &st) == 0 &&
        (st.st_size >= static_cast<off_t>(sizeof *count_) || ::ftruncate(fd, sizeof *count_) == 0))
        mapped = ::mmap(nullptr, sizeof *count_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return false;
    count_ = static_cast<std::uint64_t*>(mapped);
    // Device and inode let still_at notice the path being renamed over.
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

std::uint64_t SaveCounter::value() const
{
    if (count_ == nullptr)
        return 0;
    return std::atomic_ref<std::uint64_t>(*count_).load(std::memory_order_acquire);
}

std::uint64_t SaveCounter::add_one()
{
    if (count_ == nullptr)
        return 0;
    // Returns the new count: from 4 it gives 5.
    return std::atomic_ref<std::uint64_t>(*count_).fetch_add(1, std::memory_order_acq_rel) + 1;
}

} // namespace platform
