/*
 * A single LedgerHooks for the whole program, created on first call.
 */
#include "ledger/sets/ledger_hooks.h"

LedgerHooks& ledgerHooks() {
  static LedgerHooks hooks;
  return hooks;
}
