#pragma once

#include <sqlite3.h>

namespace engine {

// SQLite reports some lock conflicts at once instead of calling the busy handler: switching a
// file to write-ahead logging while another connection reads it, or a checkpoint while another
// one runs. Copies of the game that start or stop together on the same file meet exactly
// these. Runs `step` (returning an SQLite result code) again while it reports busy, for about a
// second at most, and returns its last result.
template <typename Step>
int RetryWhileBusy(Step step) {
  constexpr int kTries = 100;
  constexpr int kWaitMs = 10;
  int rc = step();
  for (int tries = 1; tries < kTries && (rc & 0xff) == SQLITE_BUSY; ++tries) {
    sqlite3_sleep(kWaitMs);
    rc = step();
  }
  return rc;
}

}  // namespace engine
