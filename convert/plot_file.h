#pragma once
// --plot: the picture of a run, written as its own file.

#include <string>

#include "convert/conversion.h"

namespace vorlanthe {

// Written as outputs are (a temporary file renamed into place); 0, or -1 after
// a line saying it was not written and why.
int writePlotFile(const std::string& path, const std::string& svg);

// What the picture's title calls the input: its file name.
std::string plotNameOf(const std::string& inputPath);

// Has the destination write the run's picture at plotPath (which must outlive
// the run), titled name; an empty plotPath asks for none.
void plotInto(SongDestination& destination, const std::string& plotPath, std::string name);

}  // namespace vorlanthe
