#pragma once
#include <QString>
#include <exception>

// The text a user is shown for a failed database operation: a Chinese sentence that says
// what happened and what to do, for every result code of the engine and every failure of
// its C++ wrapper, with the engine's own words on a second line. Other exceptions keep
// their own text (the program's own are Chinese already).
QString DbErrorText(const std::exception& e);

// The sentence for one result code of the engine (its primary part counts), without
// the engine's words. systemErrno, when known, is the system's error number of the
// engine's failed file call: past the file size limit or on a full disk the database
// is as it was, and the sentence says so instead of suggesting a restore.
QString DbErrorCause(int resultCode, int systemErrno = 0);

// The engine keeps the system's error number of a connection's last failed file call
// (a write past the file size limit, a full disk); DbErrorText reads it from the
// connections named here, newest first. A connection is named from its opening to
// its closing.
struct sqlite3;
void WatchDbConnection(sqlite3* handle);
void UnwatchDbConnection(sqlite3* handle);

// The words for a database write that went past the largest file the system allows.
inline constexpr const char* kMsgDbFileTooLarge = "文件超过了系统允许的大小，数据未保存";

// The wrapper's own failures carry no result code of the engine; these are their
// sentences.
inline constexpr const char* kMsgDbMissingColumn =
    "数据库中缺少软件需要的数据列，数据库文件可能已损坏或不是本软件的数据库，请还原备份文件。";
inline constexpr const char* kMsgDbWrapperFailed = "读取数据库内容时出错，数据库文件可能已损坏，请还原备份文件。";
