// The walk to a destination's parent folder.
#pragma once

#include "Descriptor.h"

#include <string>

namespace privhelper {

// The parent folder of an absolute path, opened by a walk from "/" that
// follows no symbolic link, and the path's last component. Missing folders
// are made on the way with mode 0775. An empty descriptor when a component
// is a symbolic link or not a folder, a folder cannot be made, or the path
// has no last component.
struct ParentFolder {
    Descriptor folder;
    std::string name;
};
ParentFolder OpenParentFolder(std::string const& path);

}  // namespace privhelper
