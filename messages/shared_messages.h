#pragma once
// Console texts printed by more than one stage (the reader, the writer, the
// batch's plan, the program and the batch): one definition each.

namespace vorlanthe::shared_messages {

inline constexpr char kBanner[] = "Vorlanthe v1.3";
// A file that cannot be opened, read side or write side.
inline constexpr char kOpenFailed[] = "File Openできなかった";

}  // namespace vorlanthe::shared_messages
