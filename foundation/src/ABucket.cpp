/*
 * Reports a failed key lookup as an AQVNotFoundException that quotes the key.
 */
#include <trvutils/ABucket.h>

void ABucket::ThrowNotFound(std::string const& key)
{
    std::string const message = "ABucket::Find<T>: specified key \"" + key + "\" not found";
    throw trvutils::AQVNotFoundException(message.c_str());
}
