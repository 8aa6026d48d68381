#pragma once
#include <QString>

// argon2id hashes (libsodium's string form) for the administrator password and the
// security answers.
namespace secret_hash {

// What the user is told when the hashing library fails (both reach message boxes).
inline constexpr const char* kMsgCryptoInitFailed = "密码加密组件无法启动，密码未能核对或保存，请重新安装软件。";
inline constexpr const char* kMsgHashFailed = "内存不足，无法加密密码，操作未完成，请关闭其他程序后重试。";

// Tests may lower the cost; the program always uses the interactive settings.
void UseMinimumCost(bool minimum);

QString Hash(const QString& plain);
bool IsHash(const QString& stored);
// A stored value that is not a hash is compared as typed (older databases).
bool Verify(const QString& stored, const QString& typed);

}  // namespace secret_hash
