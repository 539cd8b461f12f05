// Preloaded into the program by the tests that write as on a FAT memory stick: opening a file
// without a name (O_TMPFILE) is refused as such file systems refuse it, and everything else is
// passed on.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

bool refused(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode argument, present when the flags create a file.
mode_t modeOf(int flags, std::va_list arguments)
{
    return (flags & O_CREAT) != 0 || refused(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Refuses, or hands the call to the C library's own function of that name.
template <typename... Leading>
int openOrRefuse(const char* symbol, int flags, mode_t mode, Leading... leading)
{
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using Real = int (*)(Leading..., int, ...);
    const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, symbol));
    return real(leading..., flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openOrRefuse("open", flags, mode, path);
}

int open64(const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openOrRefuse("open64", flags, mode, path);
}

int openat(int folder, const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openOrRefuse("openat", flags, mode, folder, path);
}

} // extern "C"
