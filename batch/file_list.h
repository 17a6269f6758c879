#pragma once
// A list of paths for --files-from, as find, ls or a script writes one.

#include <string>
#include <vector>

namespace vorlanthe {

// The entries: the bytes split at newlines (a carriage return before a newline
// dropped, for lists written on Windows) or, nullSeparated, at NUL bytes, with
// every name kept as it is; empty entries left out.
std::vector<std::string> splitFileList(const std::string& bytes, bool nullSeparated);

// Where a listed path's output goes below --out-dir: the path without its root,
// its "." names left out and each ".." taking away the name before it, none
// above the top, so that no entry reaches outside the folder ("music/a/b.mid"
// stays, "/data/x.mid" becomes "data/x.mid", "a/../b.mid" "b.mid", "../c.mid"
// "c.mid"). Names are joined with the system's separator.
std::string listedOutputPath(const std::string& entry);

}  // namespace vorlanthe
