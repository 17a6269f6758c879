/*
 * Console texts the writer prints when a step fails. The open-failure text is taken from the
 * shared messages, so it reads the same as elsewhere.
 */
#pragma once
// Console texts of the writer.

#include "messages/shared_messages.h"

namespace vorlanthe::write_messages {

using shared_messages::kOpenFailed;
// Inline constexpr arrays, so every file that includes this one shares one definition.
inline constexpr char kFileHeaderWrite[] = "File Header 出力でエラー";
inline constexpr char kMainHeaderWrite[] = "Main Header 出力でエラー";
inline constexpr char kTrackEncode[] = "トラックエンコードでエラー";
inline constexpr char kTrackHeaderWrite[] = "Track Header 出力でエラー";
inline constexpr char kTrackDataWrite[] = "Track Data 出力でエラー";
inline constexpr char kVarLenWrite[] = "デルタタイム出力でエラー";
inline constexpr char kStandardOutputWrite[] = "not written: standard output failed";

}  // namespace vorlanthe::write_messages
