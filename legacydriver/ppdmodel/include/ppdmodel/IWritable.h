// A whole block of PPD statements that writes itself, each line preceded by
// the line prefix.
#ifndef PPDMODEL_IWRITABLE_H
#define PPDMODEL_IWRITABLE_H

#include <ppdmodel/PPDOutput.h>

namespace PPD {

class IWritable {
public:
    virtual ~IWritable() = default;
    virtual std::ostream& Write(std::ostream& out, AQVString const& linePrefix) const = 0;

protected:
    IWritable() = default;
    IWritable(IWritable const&) = default;
    IWritable& operator=(IWritable const&) = default;
};

}  // namespace PPD

#endif
