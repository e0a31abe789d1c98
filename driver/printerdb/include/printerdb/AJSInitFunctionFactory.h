// The process-wide registry of setting initialisation functions by name.
#ifndef PRINTERDB_AJSINITFUNCTIONFACTORY_H
#define PRINTERDB_AJSINITFUNCTIONFACTORY_H

#include <printerdb/IJSInitFunction.h>

#include <trvutils/AQVString.h>

#include <string>
#include <vector>

class AJSInitFunctionFactory {
public:
    // A creator returns a new function with count 1, or null.
    using Creator = IJSInitFunction* (*)();

    // A new function (count 1, the caller releases it), never null; a name
    // without an entry, or a creator that answers null, raises
    // AQVNotFoundException "AJSInitFunctionFactory::Create - not registered: <name>".
    static IJSInitFunction* Create(trvutils::AQVString const& name);
    // Keeps the first creator of a name; answers whether it added one.
    static bool Register(std::string const& name, Creator creator);
    static bool IsRegistered(std::string const& name);
    // Emptied, then every registered name in name order.
    static void GetRegisteredNames(std::vector<std::string>& names);
};

#endif
