/*
 * Closes the owned descriptor on destruction and before a move assignment takes over another;
 * self-assignment changes nothing.
 */
#include "Descriptor.h"

#include <unistd.h>

namespace privhelper {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace privhelper
