// The fixed texts the statement objects write, shared by all of them and
// made once, and the line end of the object model.
#ifndef PPDMODEL_PPDSYNTAX_H
#define PPDMODEL_PPDSYNTAX_H

#include <ppdmodel/PPDOutput.h>

namespace PPD {

struct PPDSyntax {
    AQVString separator{": "};
    AQVString quote{"\""};
    AQVString translationSeparator{"/"};
    AQVString endMarker{"*End"};
    AQVString star{"*"};
    AQVString defaultPrefix{"*Default"};
    AQVString paramPrefix{"*Param"};
    AQVString pickOne{"PickOne"};
    AQVString pickMany{"PickMany"};
    AQVString boolean{"Boolean"};
    AQVString uiConstraints{"UIConstraints"};
    AQVString nonUIConstraints{"NonUIConstraints"};

    static PPDSyntax const& Get();
};

// A line feed, then the stream is flushed.
inline std::ostream& EndLine(std::ostream& out)
{
    return out << std::endl;
}

}  // namespace PPD

#endif
