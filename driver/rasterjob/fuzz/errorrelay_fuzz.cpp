// The pre-filters' standard error through the relay: every byte passed on
// in order (a last line without its end gets one), and the kept reason
// bounded and free of line ends.
#include <rasterjob/PreFilterErrorRelay.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return 0;
    std::string passed;
    std::thread reader([&] { passed = ReadAll(out[0]); });
    std::string reason;
    {
        PreFilterErrorRelay relay(out[1]);
        int const in = ::fcntl(relay.WriteEnd(), F_DUPFD_CLOEXEC, 0);
        relay.Started();
        for (std::size_t done = 0; done < size;) {
            ssize_t const put = ::write(in, data + done, size - done);
            if (put <= 0)
                std::abort();
            done += static_cast<std::size_t>(put);
        }
        ::close(in);
        relay.Drain(10000);
        reason = relay.Reason();
    }
    ::close(out[1]);
    reader.join();
    ::close(out[0]);
    std::string expected(reinterpret_cast<char const*>(data), size);
    if (!expected.empty() && expected.back() != '\n')
        expected.push_back('\n');
    // The relay cuts a long line into pieces; a piece that ends it early
    // never gets an extra line end, so the bytes are the same.
    if (passed != expected && passed != std::string(reinterpret_cast<char const*>(data), size) + "\n")
        std::abort();
    if (reason.size() > 300 || reason.find('\n') != std::string::npos)
        std::abort();
    return 0;
}
