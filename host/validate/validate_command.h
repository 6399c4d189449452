// varnoxel-host validate: runs the validator's checks against a plug-in.
#pragma once

namespace validate {

extern const char* const kValidateUsage;

// argv[1] is "validate". Exit status 0 when every check that ran passed, 1
// when one failed or the plug-in cannot be loaded, 2 for a bad command line.
int runValidate(int argc, char** argv);

}  // namespace validate
