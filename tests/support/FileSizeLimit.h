#pragma once
#include <sys/resource.h>

// While it lives, no file of this process may grow beyond bytes: a write past it fails with
// "File too large", as a full disk makes a write fail, on an ordinary file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit Previous{};
    void (*PreviousHandler)(int) = nullptr;
};
