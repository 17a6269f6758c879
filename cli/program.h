#pragma once
// The program: the arguments, --help and --version, then one file or a batch.

#include <string>
#include <vector>

#include "convert/exit_status.h"

namespace vorlanthe {

// One run over the arguments after the program's name.
ExitStatus runVorlanthe(const std::vector<std::string>& arguments);

}  // namespace vorlanthe
