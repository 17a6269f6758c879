/*
 * Fixed texts the reader prints through writeProblemLine when opening or decoding fails; two pairs
 * are joined around a number.
 */
#pragma once
// Console texts of the reader.

#include "messages/shared_messages.h"

namespace vorlanthe::read_messages {

using shared_messages::kOpenFailed;
inline constexpr char kStreamTooLong[] = "not read: a pipe or device longer than 256 MiB";
inline constexpr char kFileHeaderRead[] = "File Header 読み込みでエラー";
inline constexpr char kNotMthd[] = "File Header チャンク'MThd'を認識できない、これ midiファイルじゃないよ";
// The declared header length goes between this and kHeaderSizeAfter when it lies outside 6 to
// 4096.
inline constexpr char kHeaderSizeBefore[] = "Main Headerのサイズ(";
inline constexpr char kHeaderSizeAfter[] = "BYTE)が異常だよ？";
inline constexpr char kMainHeaderRead[] = "Main Header 読み込みでエラー";
inline constexpr char kAfterHeaderCut[] = "Main Header の後が途切れてる";
inline constexpr char kTrackHeaderRead[] = "Track Header 読み込みでエラー";
inline constexpr char kNotMtrk[] = "Track Header チャンク'MTrk'を認識できない、トラックが壊れてる";

inline constexpr char kVarLenRead[] = "デルタタイム読み込みでエラー、midiファイル壊れてませんか？";
inline constexpr char kStatusRead[] = "Status 読み込みでエラー";
inline constexpr char kEventRead[] = "読み込みエラー、midiファイル壊れてませんか？";
// The status byte goes here in decimal, before kNoStatusAfter, when no status applies or a system
// message is skipped.
inline constexpr char kNoStatusBefore[] = "警告:MIDIフォーマット異常 Status(";
inline constexpr char kNoStatusAfter[] = ")処理強行";

}  // namespace vorlanthe::read_messages
