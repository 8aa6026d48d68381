#pragma once
#include <QString>
#include <exception>

// The text a user is shown for a failed database operation: a Chinese sentence that says
// what happened and what to do, for every result code of the engine and every failure of
// its C++ wrapper, with the engine's own words on a second line. Other exceptions keep
// their own text (the program's own are Chinese already).
QString DbErrorText(const std::exception& e);

// The sentence for one result code of the engine (its primary part counts), without
// the engine's words.
QString DbErrorCause(int resultCode);

// The wrapper's own failures carry no result code of the engine; these are their
// sentences.
inline constexpr const char* kMsgDbMissingColumn =
    "数据库中缺少软件需要的数据列，数据库文件可能已损坏或不是本软件的数据库，请还原备份文件。";
inline constexpr const char* kMsgDbWrapperFailed = "读取数据库内容时出错，数据库文件可能已损坏，请还原备份文件。";
